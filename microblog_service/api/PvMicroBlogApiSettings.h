#pragma once
// Host names and addresses of the microblog services: values of the registry store under
// "Software\Larkspan\MicroBlog\Hosts", each with the default the services used.
#include <QHash>
#include <QString>

class TPvMicroBlogApiSettings {
public:
    static QString keyPath();
    // The stored value of name, or its default (empty for an unknown name).
    QString Value(const QString& name) const;
    static QString DefaultValue(const QString& name);
    // Tests point the store at a file of their own; empty returns to the user's store.
    static void SetStoreFile(const QString& fileName);

private:
    mutable QHash<QString, QString> m_cache; // read once per client
};
