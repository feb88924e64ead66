#include "core/PvLkContext.h"

#include "platform/Colors.h"

#include <QRegularExpression>

#include <random>

namespace {
std::function<int(int)> newRandomSource()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine](int bound) {
        if (bound <= 1)
            return 0;
        return std::uniform_int_distribution<int>(0, bound - 1)(*engine);
    };
}
} // namespace

TPvLkContext::TPvLkContext() : m_random(newRandomSource()) {}

TPvLkContext& PvLkContext()
{
    static TPvLkContext context;
    return context;
}

void TPvLkContext::StartContext()
{
    m_position = 0;
    LoadMessages();
    StartDownload();
}

void TPvLkContext::SetMessageText(const QString& text)
{
    m_text = text;
    LoadMessages();
}

int TPvLkContext::GroupCount() const
{
    // The last line is the base address; a trailing partial group is never shown.
    return m_lines.isEmpty() ? 0 : int((m_lines.size() - 1) / 4);
}

void TPvLkContext::LoadMessages()
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    m_lines = m_text.isEmpty() ? QStringList() : m_text.split(lineBreak);
    // The line break after the last line does not start another line.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
    m_position = 0;
    m_initialText.clear();
    m_baseAddress.clear();
    if (m_lines.isEmpty())
        return;
    m_baseAddress = m_lines.last();
    if (GroupCount() == 0)
        return;
    RandomPosition();
    m_initialText = m_lines.at(m_position + 2);
}

void TPvLkContext::StartDownload()
{
    if (!m_listAddress.isEmpty() && m_download)
        m_download(m_listAddress);
}

void TPvLkContext::RandomPosition()
{
    // Whole groups only, so that a list with stray lines never reads past its end.
    const int groups = GroupCount();
    int index = groups > 0 ? m_random(groups) : 0;
    if (index < 0 || index >= groups)
        index = 0;
    m_position = index * 4;
}

std::optional<TPvLkContextMessage> TPvLkContext::TakeNextMessage()
{
    if (GroupCount() == 0)
        return std::nullopt;
    if (m_position < 0 || m_position + 4 > m_lines.size() - 1)
        RandomPosition();
    const int at = m_position;
    m_position += 4;
    if (m_position + 4 > m_lines.size() - 1)
        RandomPosition();

    bool ok = false;
    const int displayTime = m_lines.at(at + 1).trimmed().toInt(&ok);
    if (!ok || displayTime <= 0)
        return std::nullopt;
    TPvLkContextMessage message;
    const QString colorText = m_lines.at(at).trimmed();
    // An unknown colour text falls back to the label's default colour.
    message.Color = colorText == QLatin1String("-1") ? -1 : pv::textToColor(colorText, -1);
    message.DisplayTime = displayTime;
    message.Text = m_lines.at(at + 2);
    message.Link = m_lines.at(at + 3);
    message.BaseAddress = m_baseAddress;
    return message;
}
