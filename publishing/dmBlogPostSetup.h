#pragma once
// The older list of blog post profiles: "All Blogs" and the rows of the profile table, by name. The
// rename dialog refuses a blog group name that this list already holds.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QString>
#include <memory>

namespace pv {
class DataCursor;
class DataTable;
} // namespace pv

class TdmBlogPostSetup {
public:
    TdmBlogPostSetup();
    ~TdmBlogPostSetup();
    TdmBlogPostSetup(const TdmBlogPostSetup&) = delete;
    TdmBlogPostSetup& operator=(const TdmBlogPostSetup&) = delete;

    // Reads the profile table of the program's database and adds "All Blogs" (id -1).
    void LoadData();
    void LoadProfiles() { LoadData(); }
    // Whether a row has exactly this name.
    bool NameExists(const QString& name) const;

    pv::DataCursor& cdsBlogPostSetup() const { return *m_cursor; }
    // How often the data was loaded.
    int LoadCount = 0;

private:
    std::shared_ptr<pv::DataTable> m_table;
    std::unique_ptr<pv::DataCursor> m_cursor;
};

// Set while the object exists.
extern TdmBlogPostSetup* dmBlogPostSetup;
