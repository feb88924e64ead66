#pragma once
// HTML tidy over tidy-html5 and the title of an HTML file.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace pv::htmltask {
// Level 0 the whole document, 1 the body's content, 2 the body's content as XHTML; options bit 0
// indents. False when tidy refuses the text (output then is the input).
bool TidyHTML(const QString& html, std::int32_t level, QString& output, std::int32_t options);
// The title element's text with white space collapsed; empty when there is none or the file
// cannot be read.
QString GetHTMLFileTitle(const QString& fileName);
// The same for an HTML text.
QString GetHTMLTitle(const QByteArray& html);
} // namespace pv::htmltask
