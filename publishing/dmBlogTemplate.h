#pragma once
// Blog templates: a tree of blog rows with the template rows of their blog lists, and the folder each
// blog list's downloaded template is kept in.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

struct IPvQjDBTask;
struct TPvLkBlogListTemplateRec;
using TPvLkBlogListTemplateArray = QList<TPvLkBlogListTemplateRec>;

class TdmBlogTemplate {
public:
    // Takes the program's blog-template folder as TemplateRoot when the path controller exists.
    TdmBlogTemplate();
    TdmBlogTemplate(const TdmBlogTemplate&) = delete;
    TdmBlogTemplate& operator=(const TdmBlogTemplate&) = delete;

    // The tree again: the root row, then the store's rows of the open database (dbTask, or the
    // program's); the root row alone without a database.
    void LoadTemplates();
    void LoadTemplates(IPvQjDBTask* dbTask);

    // Where downloaded templates are kept; the program's blog-template folder unless set.
    QString TemplateRoot;
    // The folder of one blog list's template (the root followed by its id), made when missing.
    QString GetTemplateFolder(int id);

    // One row of the template tree: the root (kind 0), a blog row (kind 1) with its template rows
    // (kind 2) below it.
    struct Row {
        int Id = 0;
        int Pid = 0;
        QString TemplateName;
        QString TemplatePath;
        std::int16_t TemplateType = 0;
        bool TemplateExist = false;
    };
    // The store's rows in the order given; the current row stays.
    void AddTemplates(const TPvLkBlogListTemplateArray& templates);
    // A template row whose blog row is missing first gets that blog row, named after its blog-tree node.
    void AddTemplateNode(int id, int pid, bool exists, std::int16_t templateType, const QString& name = {});
    // Renames the row of that id, or appends a new row.
    void SetTemplateRow(int id, int pid, const QString& name, bool exists, std::int16_t templateType);
    // Removes the blog row of that id and every row below it; nothing without such a row.
    void RemoveBlog(int id);
    // Marks the row of that id, when there is one.
    void SetTemplateExists(int id, bool exists);
    bool IsTemplateRow(int id) const;
    const std::vector<Row>& Rows() const { return m_rows; }
    // The row the tree's cursor is on (an index into Rows(), -1 when none).
    int CurrentRow = -1;

    // The name of a node of the blog tree (the account list of My Articles unless set).
    std::function<QString(int id)> NodeName;

    // How often the data was loaded.
    int LoadCount = 0;

private:
    int IndexOf(int id) const;
    std::vector<Row> m_rows;
};

// Set while the object exists.
extern TdmBlogTemplate* dmBlogTemplate;
