#pragma once
// Blog templates.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QString>
#include <cstdint>
#include <vector>

class TdmBlogTemplate {
public:
    TdmBlogTemplate() = default;
    TdmBlogTemplate(const TdmBlogTemplate&) = delete;
    TdmBlogTemplate& operator=(const TdmBlogTemplate&) = delete;
    void LoadTemplates() { ++LoadCount; }

    // Where downloaded templates are kept; the program's blog-template folder unless set.
    QString TemplateRoot;
    // The folder of one blog list's template (the root followed by its id), made when missing.
    QString GetTemplateFolder(int id);

    // One row of the template tree: a blog row (kind 1) with its template rows below it.
    struct Row {
        int Id = 0;
        int Pid = 0;
        std::uint8_t Kind = 0;
        bool TemplateExist = false;
    };
    void AddTemplateNode(int id, int pid, bool exists, std::uint8_t kind);
    // Removes the blog row of that id and every row below it; nothing without such a row.
    void RemoveBlog(int id);
    // Marks the row of that id, when there is one.
    void SetTemplateExists(int id, bool exists);
    const std::vector<Row>& Rows() const { return m_rows; }

    // How often the data was loaded.
    int LoadCount = 0;

private:
    std::vector<Row> m_rows;
};

// Set while the object exists.
extern TdmBlogTemplate* dmBlogTemplate;
