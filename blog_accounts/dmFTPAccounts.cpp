#include "blog_accounts/dmFTPAccounts.h"

#include "core/db/SchemaScript.h"
#include "core/db/dmQessikDB.h"
#include "platform/data/DataCursor.h"
#include "platform/data/DataTable.h"

TdmFTPAccounts* dmFTPAccounts = nullptr;

namespace {

using pv::DataField;
using pv::DataValue;
using pv::FieldType;

const QString kStoredFTPAccounts = QStringLiteral("PQZJF_ID > 0");

// A memo column read as two: short values as text, longer ones as the blob itself. Reading a blob
// costs a round of its own per row and value; the hosts, paths and addresses are nearly always short.
QString shortOrLong(const char* column)
{
    return QStringLiteral("iif(char_length(%1) <= 255, cast(%1 as varchar(255)), null), iif(char_length(%1) > 255, %1, null)")
        .arg(QLatin1String(column));
}

// The value of a memo column read by shortOrLong, its short part at index; blobs come back as bytes.
DataValue ftpMemoValue(const QVariantList& row, int index)
{
    const QVariant& shortPart = row.at(index);
    if (!shortPart.isNull())
        return DataValue(shortPart.toString());
    const QVariant& longPart = row.at(index + 1);
    if (longPart.isNull())
        return {};
    return longPart.typeId() == QMetaType::QByteArray ? DataValue(QString::fromUtf8(longPart.toByteArray())) : DataValue(longPart.toString());
}

DataValue ftpTextValue(const QVariant& value)
{
    return value.isNull() ? DataValue() : DataValue(value.toString().trimmed());
}

std::vector<DataField> ftpAccountFields()
{
    return {
        {QStringLiteral("PQZJF_ID"), FieldType::Integer},
        {QStringLiteral("PQZJF_NAME"), FieldType::WideString, 50},
        {QStringLiteral("PQZJF_HOSTNAME"), FieldType::WideMemo},
        {QStringLiteral("PQZJF_USERNAME"), FieldType::WideString, 100},
        // the sealed value, as wide as its column: a narrower field would cut it
        {QStringLiteral("PQZJF_PASSWORD"), FieldType::WideString, pv::kSealedSecretWidth},
        {QStringLiteral("PQZJF_PORT"), FieldType::Integer},
        {QStringLiteral("PQZJF_REMOTE_PATH"), FieldType::WideMemo},
        {QStringLiteral("PQZJF_URL_LINK"), FieldType::WideMemo},
        {QStringLiteral("IsPermanent"), FieldType::WideString, 1},
        {QStringLiteral("IsDefault"), FieldType::WideString, 1},
    };
}

void showOnlyRows(pv::DataCursor& view, const QString& filter)
{
    view.setFilter(filter);
    view.setFiltered(!filter.isEmpty());
}

} // namespace

TdmFTPAccounts::TdmFTPAccounts()
    : FTPAccountTable(pv::DataTable::create(ftpAccountFields())),
      cdsFTPAccount(std::make_unique<pv::DataCursor>(FTPAccountTable)),
      cdsFTPAccountCloneFileUpload(std::make_unique<pv::DataCursor>(FTPAccountTable)),
      cdsFTPAccountMaintenance(std::make_unique<pv::DataCursor>(FTPAccountTable)),
      cdsFTPAccountCloneCombo(std::make_unique<pv::DataCursor>(FTPAccountTable)),
      cdsFTPAccountPostAlert(std::make_unique<pv::DataCursor>(FTPAccountTable))
{
}

TdmFTPAccounts::~TdmFTPAccounts() = default;

void TdmFTPAccounts::Reload()
{
    LoadFTPAccounts();
}

void TdmFTPAccounts::LoadFTPAccounts()
{
    // Bound views repaint once, whatever happens below.
    cdsFTPAccount->disableControls();
    struct Enable {
        pv::DataCursor& c;
        ~Enable() { c.enableControls(); }
    } enable{*cdsFTPAccount};

    FTPAccountTable->emptyTable();
    showOnlyRows(*cdsFTPAccount, {});
    QList<QVariantList> rows;
    if (dmQessikDB && dmQessikDB->isConnected()) {
        rows = dmQessikDB->Select(QStringLiteral("select CAST(PQZJF_ID as INTEGER) as PQZJF_ID, PQZJF_PORT, PQZJF_NAME, PQZJF_USERNAME, "
                                                 "PQZJF_PASSWORD, %1, %2, %3, cast('N' as char(1)) as IsDefault, "
                                                 "cast('Y' as char(1)) as IsPermanent from PV_QZJ_FTP")
                                      .arg(shortOrLong("PQZJF_HOSTNAME"), shortOrLong("PQZJF_REMOTE_PATH"), shortOrLong("PQZJF_URL_LINK")));
    }
    FTPAccountTable->beginUpdate();
    FTPAccountTable->reserve(int(rows.size()) + 1);
    for (const QVariantList& row : std::as_const(rows)) {
        FTPAccountTable->appendRow({DataValue::fromVariant(row.value(0)), ftpTextValue(row.value(2)), ftpMemoValue(row, 5),
                                    ftpTextValue(row.value(3)), ftpTextValue(row.value(4)), DataValue::fromVariant(row.value(1)),
                                    ftpMemoValue(row, 7), ftpMemoValue(row, 9), ftpTextValue(row.value(12)), ftpTextValue(row.value(11))});
    }
    FTPAccountTable->endUpdate();
    AppendNoneAccount();

    showOnlyRows(*cdsFTPAccount, kStoredFTPAccounts);
    // The other views are made again, each with its own settings rather than those of cdsFTPAccount.
    const std::pair<pv::DataCursor*, QString> views[] = {
        {cdsFTPAccountCloneFileUpload.get(), kStoredFTPAccounts},
        {cdsFTPAccountMaintenance.get(), QStringLiteral("PQZJF_ID > 0 and IsPermanent = 'Y'")},
        {cdsFTPAccountCloneCombo.get(), QString()},
        {cdsFTPAccountPostAlert.get(), QString()},
    };
    for (const auto& [view, filter] : views) {
        view->cloneCursor(*cdsFTPAccount, true);
        showOnlyRows(*view, filter);
        view->first();
    }
    cdsFTPAccount->first();
}

void TdmFTPAccounts::AppendNoneAccount()
{
    cdsFTPAccount->appendRecord({-1, QStringLiteral("None"), QString(), QString(), QString(), 0, QString(), QString(), QStringLiteral("N"),
                                 QStringLiteral("N")});
    // A row of the load, not a pending change.
    FTPAccountTable->mergeChangeLog();
}
