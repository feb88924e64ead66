#pragma once
// Questions about the machine: GUID texts, host names, folder listings, time zones, file times and sizes.
#include "system_service/PvSystemServiceIntf.h"

class TPvSystemUtil : public pv::InterfacedObject<IPvSystemUtil> {
public:
    void CreateGUIDString(bool withoutDashes, QString& text) override;
    void ResolveHostIP(const QString& hostName, QString& address) override;
    void ListFolderFiles(const QString& folder, TPvLkFileArray& files) override;
    std::uint8_t GetOSVersionCode() override;
    bool GetTimeZoneInfo(TPvTimeZoneRec& zone) override;
    bool GetTimeZoneTable(std::uint8_t kind, QList<TPvTimeZoneRec>& table) override;
    bool IsThemeActive() override;

    // Used by the facade. Nothing is written when the file does not exist.
    void GetFileTimes(const QString& fileName, pv::TDateTime& creationTime, pv::TDateTime& lastAccessTime,
                      pv::TDateTime& lastWriteTime);
    void GetFileSizeText(const QString& fileName, QString& shortText, QString& exactText);

    // "#,##0 bytes" and the short form with at most two decimals.
    static void fileSizeTexts(std::int64_t size, QString& shortText, QString& exactText);
};
