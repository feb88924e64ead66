#pragma once
// The two emoticon sets of the image-resource library: each emoticon's picture is written into the
// emoticon folder, and emoticons are found by id, name, shortcut, file name, local file or web
// address. The web base addresses are settings, empty by default: an empty one matches nothing.
#include "companion/PvLkImageRes/PvLkImageResIntf.h"
#include "companion/PvQjDBTask/IPvQjDBTask.h"
#include "core/db/PvQjDataClasses.h"
#include "platform/Interfaces.h"

struct IPvEmoticonUtils : IInterface {
    PV_INTERFACE(IPvEmoticonUtils, IInterface, "{1F8E6F8E-10AB-4137-A460-BFEA838B2A32}")
    virtual void ReloadEmoticons() = 0;
    virtual bool FindByWebURL(const QString& URL, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon) = 0;
};

class TPvEmoticonUtils : public pv::InterfacedObject<IPvEmoticonUtils> {
public:
    // Option codes of the two base addresses (text options of the database).
    static const QString BaseURLOption;
    static const QString OldBaseURLOption;

    // Binds the image-resource library (it must be loaded), reads the base addresses from the
    // database task's options when one is given, creates Folder and loads both sets.
    TPvEmoticonUtils(IPvQjDBTask* DBTask, const QString& Folder);
    // The same on the given library (tests, or a caller that bound it already).
    TPvEmoticonUtils(IPvQjDBTask* DBTask, const QString& Folder, pv::IntfPtr<IPvLkImageResIntf> ImageRes);
    ~TPvEmoticonUtils() override;

    void ReloadEmoticons() override;
    bool FindByWebURL(const QString& URL, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon) override;

    bool FindById(std::int32_t Id, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon);
    bool FindByName(const QString& Name, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon);
    bool FindByShortcut(const QString& Shortcut, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon);
    bool FindByFileName(const QString& FileName, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon);
    bool FindByLocalFile(const QString& File, pv::IntfPtr<IPvQjEmoticonInfo>& Emoticon);
    bool IsShortcutEndChar(const QString& Text);
    QString GetWebURLById(std::int32_t Id);
    QString GetWebURLByName(const QString& Name);

    void SetWebBaseURLs(const QString& current, const QString& older);
    QString EmoticonFolder() const { return FEmoticonFolder; }
    const TPvQjEmoticonInfoArray& FirstSet() const { return FFirstSet; }
    const TPvQjEmoticonInfoArray& SecondSet() const { return FSecondSet; }

private:
    enum KeyKind { kkId = 0, kkLabel, kkRemark, kkName, kkFileName, kkShortcut };

    void SetEmoticonFolder(const QString& Folder);
    void LoadSet(bool first);
    pv::IntfPtr<IPvQjEmoticonInfo> MakeEmoticonInfo(IPvLkIconInfo* icon);
    bool SearchSet(bool first, KeyKind kind, const QString& key, int nameIndex, pv::IntfPtr<IPvQjEmoticonInfo>& found);
    bool Search(KeyKind kind, const QString& key, pv::IntfPtr<IPvQjEmoticonInfo>& found);
    int HighestNameIndex() const;

    pv::IntfPtr<IPvQjDBTask> FDBTask;
    pv::IntfPtr<IPvLkImageResIntf> FImageRes;
    QString FEmoticonFolder;
    QString FBaseURL;
    QString FOldBaseURL;
    TPvQjEmoticonInfoArray FFirstSet;
    TPvQjEmoticonInfoArray FSecondSet;
};
