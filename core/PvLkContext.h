#pragma once
// The process-wide source of the context messages shown in the context labels.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class TPvLkContextLabel;

// One message ready for a label. Color -1 stands for the label's default colour.
struct TPvLkContextMessage {
    std::int32_t Color = -1;
    int DisplayTime = 0;
    QString Text;
    QString Link;
    QString BaseAddress;
};

class TPvLkContext {
public:
    TPvLkContext();
    TPvLkContext(const TPvLkContext&) = delete;
    TPvLkContext& operator=(const TPvLkContext&) = delete;

    // Position 0, loads the current list and starts a download when an address is set.
    void StartContext();
    // Reads the list; with at least one complete group the position is drawn at random and the
    // initial text is that group's text.
    void LoadMessages();
    // Asks the download handler for a fresh list (nothing without an address or handler).
    void StartDownload();
    // The downloaded (or cached) list text; a failed download simply does not call this.
    void SetMessageText(const QString& text);
    QString MessageText() const { return m_text; }

    // Where the message list comes from; empty by default, which downloads nothing.
    void SetMessageListAddress(const QString& address) { m_listAddress = address; }
    QString MessageListAddress() const { return m_listAddress; }
    // Runs the download; it calls SetMessageText when the new list is stored.
    void SetDownloadHandler(std::function<void(const QString& address)> handler)
    {
        m_download = std::move(handler);
    }

    // Sets the label's caption to the initial text and its message callback to NextMessage.
    void AttachLabel(TPvLkContextLabel& label);
    // Shows the next message on the label (nothing when no message is available).
    void NextMessage(TPvLkContextLabel& label);
    // The next message, advancing the position; none when the list has no complete group.
    // A group whose display time is not a number is skipped (nothing shown for that turn).
    std::optional<TPvLkContextMessage> TakeNextMessage();

    // Random index in 0 .. bound - 1; replaceable so that tests choose the draws.
    void SetRandomSource(std::function<int(int bound)> source) { m_random = std::move(source); }

    int Position() const { return m_position; }
    int GroupCount() const;
    QString InitialText() const { return m_initialText; }
    QString BaseAddress() const { return m_baseAddress; }

private:
    void RandomPosition();

    QString m_text;
    QStringList m_lines;
    int m_position = 0;
    QString m_initialText;
    QString m_baseAddress;
    QString m_listAddress;
    std::function<void(const QString&)> m_download;
    std::function<int(int)> m_random;
};

// The one context of the process, created on first use.
TPvLkContext& PvLkContext();
