#pragma once
// The hub's photo part: the service callbacks it registers, the completion handlers of its messages,
// its hub events and what it reaches above the hub (the host the program fills).
#include "foundation/PvLkTypeSubSystem.h"
#include "task_hub/PvJQeTaskHubEvent.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class TdmQeTaskManager;
class TPvJQeTaskHubWindow;

// What the photo completions reach above the hub; defaults do nothing.
class IPvJQeTaskPhotoHost {
public:
    virtual ~IPvJQeTaskPhotoHost() = default;
};

// A verification code a service asks for (the blog manager's or the photo manager's), on the
// service's worker.
struct TPvJQeTaskVerifyCodeAsk {
    TPvLkTaskActionRec TaskAction; // action code "K": the photo service
    std::int32_t AccountId = 0;    // the photo account or the blog list; 0 none
    std::uint8_t CodeKind = 0;
    std::int32_t Value1 = 0;
    std::int32_t Value2 = 0;
    QByteArray Picture;    // the picture's file bytes
    QString Answer;        // out: the typed text
};

class TdmQeTaskManagerPhotoPart {
public:
    void SetPhotoHost(IPvJQeTaskPhotoHost* host) { m_photoHost = host; }
    // Asks the user for the code (worker thread); returns the result byte: 4 when the code went to
    // the queued dialog and is answered later, else the modal dialog's result with Answer filled.
    std::uint8_t VerificationCodeRequired(TPvJQeTaskVerifyCodeAsk& ask);

protected:
    TdmQeTaskManagerPhotoPart() = default;
    ~TdmQeTaskManagerPhotoPart() = default;
    // Binds the part's services and registers their callbacks (creation).
    void BindPhotoServices();
    // Tells the part's services that the hub goes away, clears their callbacks and releases them.
    void ReleasePhotoServices();
    // Adds the handlers of the part's messages to the hub window.
    void AddPhotoMessages(TPvJQeTaskHubWindow& window);
    IPvJQeTaskPhotoHost& PhotoHost();

private:
    TdmQeTaskManager& hub();
    IPvJQeTaskPhotoHost* m_photoHost = nullptr;
};
