/*
 * Leads the user through building one notification entry, TrackBack or Pingback, and stores it in
 * a TdmArticlePingServer. The addresses are either typed in or found by the task hub's discovery
 * from the target post's permalink. Both routes end in finishPingback or finishTrackBack, which
 * check the fields and pass the entry to store. PrepareAdd or PrepareEdit has to run first,
 * because store refuses to work without the entry list they set. A discovery result is posted to
 * the wizard's thread and accepted only if its task id equals m_discoveryTaskId, where 0 means
 * that none is awaited.
 */
#include "publishing/frmPvJWizardMyCommentSetup.h"

#include "core/dmImages.h"
#include "core/ui/PvJLibDlg.h"
#include "foundation/PvLinkOpener.h"
#include "publishing/dmArticlePingServer.h"
#include "task_hub/dmQeTaskManager.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <exception>

namespace {

// Serves both as the starting text of the address fields and as the value that counts as unfilled,
// so a field the user never touched fails the check.
const QString kMcBlankAddress = QStringLiteral("http://");
const QString kMcNotAvailable = QStringLiteral("N/A");

// A filled web address: not blank, not the bare "http://" the fields start with, and only http or
// https with a host (the blog service sends to it).
bool mcIsFilledAddress(const QString& text)
{
    if (text.isEmpty() || text.compare(kMcBlankAddress, Qt::CaseInsensitive) == 0)
        return false;
    return pv::isWebAddress(text);
}

QLabel* mcHint(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setIndent(20);
    return label;
}

TPvQjBackButtonPropertiesRec mcButton(bool enabled, const QString& caption)
{
    TPvQjBackButtonPropertiesRec rec;
    rec.Visible = true;
    rec.Enabled = enabled;
    rec.Caption = caption;
    return rec;
}

QLineEdit* mcAddressField(const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(kMcBlankAddress, parent);
    field->setObjectName(objectName);
    return field;
}

// Trims the field; false (the field focused, the user told) when it holds no address.
bool mcCheckAddress(QLineEdit* field, const QString& what, QWidget* owner)
{
    const QString text = field->text().trimmed();
    // The trimmed text goes back into the field because the callers read the field again after the
    // check; what they store is then exactly what was tested.
    field->setText(text);
    if (mcIsFilledAddress(text))
        return true;
    // With what set to "Permalink" the message reads "Please enter your Permalink."
    ShowInfoMessage(QStringLiteral("Please enter your %s.").replace(QStringLiteral("%s"), what), owner);
    field->setFocus();
    return false;
}

} // namespace


TfrmPvJWizardMyCommentSetup::TfrmPvJWizardMyCommentSetup(QWidget* parent) : TfrmPvQjWizard(parent)
{
    setObjectName(QStringLiteral("frmPvJWizardMyCommentSetup"));
    setWindowTitle(QStringLiteral("My Comment"));
    // dmImages may be absent or its list may have no picture 105; a standard icon of the style
    // then takes its place.
    if (dmImages && dmImages->cximgl32x32.isValidIndex(105))
        dmImages->AssignImage32(105, imgNewPost);
    else
        imgNewPost->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView, nullptr, this).pixmap(32, 32));

    // 0: the method.
    auto* mainLayout = new QVBoxLayout(cxtsMain);
    rbTrackBack = new QRadioButton(QStringLiteral("TrackBack"), cxtsMain);
    rbTrackBack->setObjectName(QStringLiteral("rbTrackBack"));
    lblTrackBack = mcHint(QStringLiteral("Notify target post via TrackBack protocol."), cxtsMain);
    rbPingback = new QRadioButton(QStringLiteral("Pingback"), cxtsMain);
    rbPingback->setObjectName(QStringLiteral("rbPingback"));
    lblPingback = mcHint(QStringLiteral("Notify target post via Pingback protocol."), cxtsMain);
    rbAutoDiscovery = new QRadioButton(QStringLiteral("Auto Discovery"), cxtsMain);
    rbAutoDiscovery->setObjectName(QStringLiteral("rbAutoDiscovery"));
    mainLayout->addWidget(rbTrackBack);
    mainLayout->addWidget(lblTrackBack);
    mainLayout->addWidget(rbPingback);
    mainLayout->addWidget(lblPingback);
    mainLayout->addWidget(rbAutoDiscovery);
    mainLayout->addStretch(1);
    rbTrackBack->setChecked(true);

    // 1: the target post's permalink.
    cxtsPermalink = new QWidget();
    cxtsPermalink->setObjectName(QStringLiteral("cxtsPermalink"));
    // showPage selects pages by index, so the AddPage calls have to stay in the order of the
    // numbers in these comments and in step with the pg constants. Page 0 is the inherited
    // cxtsMain.
    AddPage(cxtsPermalink);
    auto* permalinkLayout = new QFormLayout(cxtsPermalink);
    edPermalink = mcAddressField(QStringLiteral("edPermalink"), cxtsPermalink);
    permalinkLayout->addRow(QStringLiteral("URL:"), edPermalink);

    // 2: Pingback.
    cxtsPingback = new QWidget();
    cxtsPingback->setObjectName(QStringLiteral("cxtsPingback"));
    AddPage(cxtsPingback);
    auto* pingbackLayout = new QFormLayout(cxtsPingback);
    edPingbackURL = mcAddressField(QStringLiteral("edPingbackURL"), cxtsPingback);
    edTargetURL = mcAddressField(QStringLiteral("edTargetURL"), cxtsPingback);
    pingbackLayout->addRow(QStringLiteral("Pingback URL."), edPingbackURL);
    pingbackLayout->addRow(QStringLiteral("URL:"), edTargetURL);

    // 3: TrackBack.
    cxtsTrackBack = new QWidget();
    cxtsTrackBack->setObjectName(QStringLiteral("cxtsTrackBack"));
    AddPage(cxtsTrackBack);
    auto* trackbackLayout = new QFormLayout(cxtsTrackBack);
    edTrackBackURL = mcAddressField(QStringLiteral("edTrackBackURL"), cxtsTrackBack);
    trackbackLayout->addRow(QStringLiteral("TrackBack URL."), edTrackBackURL);

    // 4: discovery running.
    cxtsProgress = new QWidget();
    cxtsProgress->setObjectName(QStringLiteral("cxtsProgress"));
    AddPage(cxtsProgress);
    auto* progressLayout = new QVBoxLayout(cxtsProgress);
    aniIdentifying = new QProgressBar(cxtsProgress);
    aniIdentifying->setObjectName(QStringLiteral("aniIdentifying"));
    aniIdentifying->setTextVisible(false);
    // A range of 0 to 1 gives a still, empty bar. showPage switches to 0 to 0, which QProgressBar
    // draws as a moving busy indicator, while the progress page is up.
    aniIdentifying->setRange(0, 1);
    lblIdentifying = new QLabel(QStringLiteral("Identifying..."), cxtsProgress);
    lblIdentifying->setAlignment(Qt::AlignCenter);
    progressLayout->addStretch(1);
    progressLayout->addWidget(aniIdentifying);
    progressLayout->addWidget(lblIdentifying);
    progressLayout->addStretch(2);

    // 5: what discovery found.
    cxtsResult = new QWidget();
    cxtsResult->setObjectName(QStringLiteral("cxtsResult"));
    AddPage(cxtsResult);
    auto* resultLayout = new QVBoxLayout(cxtsResult);
    resultLayout->addWidget(new QLabel(QStringLiteral("Please select one of the notification protocols found below:"), cxtsResult));
    // Qt makes radio buttons exclusive among those with the same parent. These two belong to
    // cxtsResult, so checking one does not disturb the method chosen on the main page.
    rbFoundTrackBack = new QRadioButton(QStringLiteral("TrackBack"), cxtsResult);
    rbFoundTrackBack->setObjectName(QStringLiteral("rbFoundTrackBack"));
    lblFoundTrackBack = mcHint(kMcNotAvailable, cxtsResult);
    lblFoundTrackBack->setObjectName(QStringLiteral("lblFoundTrackBack"));
    rbFoundPingback = new QRadioButton(QStringLiteral("Pingback"), cxtsResult);
    rbFoundPingback->setObjectName(QStringLiteral("rbFoundPingback"));
    lblFoundPingback = mcHint(kMcNotAvailable, cxtsResult);
    lblFoundPingback->setObjectName(QStringLiteral("lblFoundPingback"));
    for (QLabel* found : {lblFoundTrackBack, lblFoundPingback})
        found->setTextFormat(Qt::PlainText); // addresses come from another site
    resultLayout->addWidget(rbFoundTrackBack);
    resultLayout->addWidget(lblFoundTrackBack);
    resultLayout->addWidget(rbFoundPingback);
    resultLayout->addWidget(lblFoundPingback);
    resultLayout->addStretch(1);

    for (QRadioButton* rb : {rbTrackBack, rbPingback, rbAutoDiscovery, rbFoundTrackBack, rbFoundPingback}) {
        SetBoldFont(rb);
        NextOnDoubleClick(rb);
    }

    cdsPingURL = new QStandardItemModel(0, 2, this);
    cdsPingURL->setHorizontalHeaderLabels({QStringLiteral("PingURL"), QStringLiteral("Type")});

    connect(acNext, &QAction::triggered, this, &TfrmPvJWizardMyCommentSetup::acNextExecute);
    connect(acBack, &QAction::triggered, this, &TfrmPvJWizardMyCommentSetup::acBackExecute);
    connect(acCancel, &QAction::triggered, this, [this] { CloseWithCancel(); });
    subscribeHub();
    InitThemeClient();
    showPage(pgMain);
}

TfrmPvJWizardMyCommentSetup::~TfrmPvJWizardMyCommentSetup()
{
    // Needed besides the call in done, since a wizard can be destroyed without having been closed
    // through it, and the hub's handler holds a plain this pointer.
    unsubscribeHub();
}

void TfrmPvJWizardMyCommentSetup::subscribeHub()
{
    // Without a hub m_subscribed stays false, and nextFromPermalink then treats discovery as
    // failed unless StartDiscovery is set.
    if (!dmQeTaskManager)
        return;
    // Raised on a worker: the result goes to the wizard's own thread, where a closed or freed wizard
    // no longer takes it.
    dmQeTaskManager->OnPingAutoDiscoveryComplete = [this](const TPvLkAutoDiscoverPingURLCompleteRec& r) {
        // The record is captured by value, as the worker's reference need not last until the
        // queued call runs. Passing this as the context object lets Qt drop the call if the wizard
        // is destroyed first.
        QMetaObject::invokeMethod(this, [this, r] { PingAutoDiscoveryComplete(r); }, Qt::QueuedConnection);
    };
    m_subscribed = true;
}

void TfrmPvJWizardMyCommentSetup::unsubscribeHub()
{
    // Reset before the early return, so it happens for a wizard without a subscription as well. A
    // result already waiting in the event queue then fails the id check in
    // PingAutoDiscoveryComplete.
    m_discoveryTaskId = 0;
    if (!m_subscribed)
        return;
    m_subscribed = false;
    // waits for a call running on a worker, so none reaches this wizard afterwards
    if (dmQeTaskManager)
        dmQeTaskManager->OnPingAutoDiscoveryComplete = nullptr;
}

void TfrmPvJWizardMyCommentSetup::done(int result)
{
    // The wizard stops taking results before the base class closes it. Subscribing is the
    // constructor's work, so a new run with discovery through the hub needs a new wizard.
    unsubscribeHub();
    aniIdentifying->setRange(0, 1);
    TfrmPvQjWizard::done(result);
}

void TfrmPvJWizardMyCommentSetup::PrepareAdd(TdmArticlePingServer& entries)
{
    // Only a pointer is kept, so entries has to outlive the wizard's use of it.
    m_entries = &entries;
    // Resetting the whole record gives store the default Id, not the Id of an entry edited earlier
    // with the same wizard.
    m_entry = TPvLkArticlePingServerInfoRec();
    m_editing = false;
    showPage(pgMain);
}

void TfrmPvJWizardMyCommentSetup::PrepareEdit(TdmArticlePingServer& entries)
{
    m_entries = &entries;
    TPvLkArticlePingServerInfoRec entry;
    // With no current entry there is nothing to edit, so the wizard turns into an add and starts
    // at the method page.
    if (!entries.GetCurrentEntry(entry))
        return PrepareAdd(entries);
    // Kept for its Id, which store copies into the edited entry.
    m_entry = entry;
    m_editing = true;
    // Type 0 is Pingback and fills two fields; any other type is handled as TrackBack, which has
    // just the one address. Editing opens directly on the final page of that method.
    if (entry.Type == 0) {
        edPingbackURL->setText(entry.PingURL);
        edTargetURL->setText(entry.BlogPermalink);
        showPage(pgPingback);
    } else {
        edTrackBackURL->setText(entry.PingURL);
        showPage(pgTrackBack);
    }
}

int TfrmPvJWizardMyCommentSetup::ExecuteAdd(TdmArticlePingServer& entries)
{
    PrepareAdd(entries);
    return ShowModal();
}

int TfrmPvJWizardMyCommentSetup::ExecuteEdit(TdmArticlePingServer& entries)
{
    PrepareEdit(entries);
    return ShowModal();
}

// Fills in title, buttons and focus for one page and hands them to ShowPage. All three buttons
// start enabled, so a case states only where its page differs. An unknown page number returns
// early and leaves the current page up.
void TfrmPvJWizardMyCommentSetup::showPage(int page)
{
    static const QString next = QStringLiteral("&Next");
    static const QString cancel = QStringLiteral("&Cancel");
    static const QString finish = QStringLiteral("&Finish");
    TPvQjPageInfoRec info;
    info.PageIndex = page;
    info.BackButton = mcButton(true, QStringLiteral("&Back"));
    info.NextButton = mcButton(true, next);
    info.CancelButton = mcButton(true, cancel);
    switch (page) {
    case pgMain:
        info.Title = QStringLiteral("Notification Protocol");
        info.Description = QStringLiteral("Choose the method for notifying target blog about your comment");
        info.BackButton.Enabled = false;
        info.CancelButton.Caption = QStringLiteral("&Close");
        info.FocusControl = rbTrackBack->isChecked() ? rbTrackBack : rbPingback->isChecked() ? rbPingback : rbAutoDiscovery;
        break;
    case pgPermalink:
        info.Title = QStringLiteral("Auto Discovery");
        info.Description = QStringLiteral("Enter information about target blog's permalink");
        info.FocusControl = edPermalink;
        break;
    case pgPingback:
        info.Title = QStringLiteral("Pingback");
        info.Description = QStringLiteral("Pingback information about the target blog");
        // An edit begins on this page, so there is no earlier step to return to.
        info.BackButton.Enabled = !m_editing;
        info.NextButton.Caption = finish;
        info.FocusControl = edPingbackURL;
        break;
    case pgTrackBack:
        info.Title = QStringLiteral("TrackBack");
        info.Description = QStringLiteral("TrackBack information about the target blog");
        info.BackButton.Enabled = !m_editing;
        info.NextButton.Caption = finish;
        info.FocusControl = edTrackBackURL;
        break;
    case pgProgress:
        info.Title = QStringLiteral("Auto Discovery");
        info.Description = QStringLiteral("Notification method and URL found at the target blog's permalink");
        // Back and Next are both off while discovery runs. Cancel stays enabled, and otherwise the
        // arriving result moves the wizard on.
        info.BackButton.Enabled = false;
        info.NextButton.Enabled = false;
        break;
    case pgResult:
        info.Title = QStringLiteral("Notification Protocol Found");
        info.Description = QStringLiteral("Notification method and URL found at the target blog's permalink");
        info.FocusControl = rbFoundTrackBack->isChecked() ? rbFoundTrackBack : rbFoundPingback;
        break;
    default: return;
    }
    // the animation runs only while discovery does
    aniIdentifying->setRange(0, page == pgProgress ? 0 : 1);
    ShowPage(info);
}

void TfrmPvJWizardMyCommentSetup::acNextExecute()
{
    if (!acNext->isEnabled() || !acNext->isVisible())
        return;
    // The progress page has no case here, because PingAutoDiscoveryComplete decides which page
    // follows it.
    switch (GetActivePageIndex()) {
    case pgMain: nextFromMain(); break;
    case pgPermalink: nextFromPermalink(); break;
    case pgPingback: finishPingback(); break;
    case pgTrackBack: finishTrackBack(); break;
    case pgResult: nextFromResult(); break;
    default: break;
    }
}

void TfrmPvJWizardMyCommentSetup::acBackExecute()
{
    if (!acBack->isEnabled() || !acBack->isVisible())
        return;
    switch (GetActivePageIndex()) {
    case pgPermalink: showPage(pgMain); break;
    case pgPingback:
    // The final pages can be reached in two ways, and m_lastMethod tells which one was taken.
    // After Auto Discovery, Back goes to the result page, then to the permalink and then to the
    // method page, passing over the progress page; after a method chosen directly it goes straight
    // to the method page.
    case pgTrackBack: showPage(m_lastMethod == mtAutoDiscovery ? pgResult : pgMain); break;
    case pgResult: showPage(pgPermalink); break;
    default: break;
    }
}

void TfrmPvJWizardMyCommentSetup::nextFromMain()
{
    const int method = rbTrackBack->isChecked() ? mtTrackBack : rbPingback->isChecked() ? mtPingback : mtAutoDiscovery;
    // another method starts from blank addresses
    const bool changed = method != m_lastMethod;
    // Updated only after the comparison above, which needs the old value. Going Back and choosing
    // the same method again therefore keeps the typed addresses. Going from Auto Discovery to
    // TrackBack blanks the TrackBack field, even if discovery had filled it.
    m_lastMethod = method;
    switch (method) {
    case mtTrackBack:
        if (changed)
            edTrackBackURL->setText(kMcBlankAddress);
        showPage(pgTrackBack);
        break;
    case mtPingback:
        if (changed) {
            edPingbackURL->setText(kMcBlankAddress);
            edTargetURL->setText(kMcBlankAddress);
        }
        showPage(pgPingback);
        break;
    default:
        if (changed)
            edPermalink->setText(kMcBlankAddress);
        showPage(pgPermalink);
        break;
    }
}

void TfrmPvJWizardMyCommentSetup::nextFromPermalink()
{
    if (!mcCheckAddress(edPermalink, QStringLiteral("Permalink"), this))
        return;
    m_foundPingback.clear();
    m_foundTrackBack.clear();
    // The page has to be up before discovery starts, since PingAutoDiscoveryComplete ignores a
    // result while another page is active. The failure path below depends on this too.
    showPage(pgProgress);
    std::int32_t id = 0;
    try {
        // StartDiscovery, when set, takes the place of the hub and needs no subscription. Its
        // result still has to reach PingAutoDiscoveryComplete with the id returned here.
        if (StartDiscovery)
            id = StartDiscovery(edPermalink->text());
        else if (dmQeTaskManager && m_subscribed)
            id = dmQeTaskManager->GetPingAutoDiscovery(edPermalink->text());
    } catch (const std::exception&) {
        // An exception ends like a refused start: the id of 0 leads into the failure branch below.
        id = 0;
    }
    if (id <= 0) {
        // no blog service to ask: as a failed discovery
        m_discoveryTaskId = -1;
        // A made-up record sends this case through the normal error handling. Both ids are -1, so
        // they match; 0 would not do, because it means that no result is awaited. Kind 1 selects
        // the error message.
        TPvLkAutoDiscoverPingURLCompleteRec failed;
        failed.Kind = 1;
        failed.TaskId = -1;
        PingAutoDiscoveryComplete(failed);
        return;
    }
    // the result is posted to this thread, so it cannot come before the id is kept
    m_discoveryTaskId = id;
}

void TfrmPvJWizardMyCommentSetup::PingAutoDiscoveryComplete(const TPvLkAutoDiscoverPingURLCompleteRec& result)
{
    // Drops a result when none is awaited, when it belongs to an earlier task, or when the
    // progress page is no longer showing. For example, with task 7 awaited, a late result of task
    // 6 changes nothing.
    if (m_discoveryTaskId == 0 || result.TaskId != m_discoveryTaskId || !IsActivePage(pgProgress))
        return;
    // Cleared before any page change or message, so a second record with the same id is ignored,
    // even one delivered while a message box is open.
    m_discoveryTaskId = 0;
    if (result.Kind == 1) {
        // The permalink page returns before the message appears, with the typed address still in
        // its field for correction.
        showPage(pgPermalink);
        ShowErrorMessage(QStringLiteral("An error has occurred when executing Auto Discovery. Please make sure that the target blog's permalink is correct."),
                         this);
        return;
    }
    // Addresses count only for Kind 0. Any kind other than 0 and 1 leaves both strings empty and
    // so ends with "No Ping URL found."
    const QString pingback = result.Kind == 0 ? result.PingUrl.trimmed() : QString();
    const QString trackback = result.Kind == 0 ? result.TrackbackUrl.trimmed() : QString();
    if (pingback.isEmpty() && trackback.isEmpty()) {
        showPage(pgPermalink);
        ShowInfoMessage(QStringLiteral("No Ping URL found."), this);
        return;
    }
    m_foundPingback = pingback;
    m_foundTrackBack = trackback;
    // Shows one protocol's outcome. If only a pingback address was found, TrackBack reads "N/A"
    // and is disabled, and Pingback gets checked below. If both were found, TrackBack is the one
    // checked. At least one address is present here, so the checked button is an enabled one.
    const auto fill = [](QRadioButton* rb, QLabel* label, const QString& address) {
        const bool found = !address.isEmpty();
        label->setText(found ? address : kMcNotAvailable);
        label->setToolTip(found ? address : QString());
        rb->setToolTip(found ? address : QString());
        rb->setEnabled(found);
        label->setEnabled(found);
    };
    fill(rbFoundTrackBack, lblFoundTrackBack, trackback);
    fill(rbFoundPingback, lblFoundPingback, pingback);
    (trackback.isEmpty() ? rbFoundPingback : rbFoundTrackBack)->setChecked(true);
    showPage(pgResult);
}

void TfrmPvJWizardMyCommentSetup::nextFromResult()
{
    // The found address is copied into the final page's field instead of being stored at once, so
    // the user can still change it and it passes the same check as a typed one.
    if (rbFoundTrackBack->isChecked() && rbFoundTrackBack->isEnabled()) {
        edTrackBackURL->setText(m_foundTrackBack);
        showPage(pgTrackBack);
        return;
    }
    if (!rbFoundPingback->isEnabled())
        return;
    edPingbackURL->setText(m_foundPingback);
    // A pingback needs the target post as well, and that is the permalink discovery was just run
    // on.
    edTargetURL->setText(edPermalink->text());
    showPage(pgPingback);
}

void TfrmPvJWizardMyCommentSetup::finishPingback()
{
    // The second check runs only if the first passes, so the user gets one message at a time and
    // the focus stays on the first field that failed.
    if (!mcCheckAddress(edPingbackURL, QStringLiteral("Pingback URL"), this) ||
        !mcCheckAddress(edTargetURL, QStringLiteral("Target Blog Article URL"), this))
        return;
    TPvLkArticlePingServerInfoRec entry;
    // The same numbering that PrepareEdit reads: 0 here, 1 in finishTrackBack.
    entry.Type = 0;
    entry.PingURL = edPingbackURL->text();
    entry.BlogPermalink = edTargetURL->text();
    store(entry, edPingbackURL);
}

void TfrmPvJWizardMyCommentSetup::finishTrackBack()
{
    if (!mcCheckAddress(edTrackBackURL, QStringLiteral("TrackBack URL"), this))
        return;
    TPvLkArticlePingServerInfoRec entry;
    entry.Type = 1;
    entry.PingURL = edTrackBackURL->text();
    // BlogPermalink keeps its default, as a TrackBack entry has no separate target address. The
    // field is passed along so that store can focus it if the entry is refused.
    store(entry, edTrackBackURL);
}

bool TfrmPvJWizardMyCommentSetup::store(TPvLkArticlePingServerInfoRec entry, QLineEdit* focus)
{
    // Guards against Finish in a wizard that was shown without PrepareAdd or PrepareEdit.
    if (!m_entries)
        return false;
    // The Id is the one value taken from the entry the wizard began with; everything else comes
    // from the page just filled in.
    entry.Id = m_entry.Id;
    // A refused entry leaves the wizard open with the typed text intact, so the user can change
    // the address and press Finish again.
    if (!m_entries->AddOrUpdateEntry(entry)) {
        ShowInfoMessage(QStringLiteral("The link has already been added."), this);
        focus->setFocus();
        return false;
    }
    CloseWithOk();
    return true;
}

