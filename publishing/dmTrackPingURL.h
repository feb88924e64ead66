#pragma once
// The trackback ping addresses kept in the database, read-only.
// Created by the start-up sequence without owner, loaded after sign-in.
#include <QList>
#include <QString>
#include <cstdint>

class TdmQessikDB;

class TdmTrackPingURL {
public:
    TdmTrackPingURL() = default;
    TdmTrackPingURL(const TdmTrackPingURL&) = delete;
    TdmTrackPingURL& operator=(const TdmTrackPingURL&) = delete;

    // The stored addresses again, from the program's database (db, or the open one); empty without one.
    void RefreshTrackbackURLs();
    void RefreshTrackbackURLs(TdmQessikDB* db);

    // cdsTrackbackPing: one row per stored address, none selected.
    struct Row {
        std::int32_t Id = 0;
        QString URL;
        QChar IsSelected = QLatin1Char('N');
    };
    const QList<Row>& Rows() const { return m_rows; }

    // How often the list was read.
    int LoadCount = 0;

private:
    QList<Row> m_rows;
};

// Set while the object exists.
extern TdmTrackPingURL* dmTrackPingURL;
