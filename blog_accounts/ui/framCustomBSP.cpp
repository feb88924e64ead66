/*
 * Lists blog service providers in the shared picker grid and keeps a copy of their records behind
 * it. A row carries just the Id, the name and a fixed link text, so further details such as the
 * sign-up address are found by taking the current row's Id back to the kept array.
 */
#include "blog_accounts/ui/framCustomBSP.h"

#include "platform/data/DataField.h"

namespace {

std::vector<pv::DataField> providerFields()
{
    std::vector<pv::DataField> f(3);
    f[0].name = QStringLiteral("Id");
    f[0].type = pv::FieldType::Integer;
    f[1].name = QStringLiteral("BSPName");
    f[1].type = pv::FieldType::WideString;
    f[1].size = 200;
    f[1].readOnly = true;
    f[1].displayLabel = QStringLiteral("Service Provider");
    f[2].name = QStringLiteral("Register");
    f[2].type = pv::FieldType::WideString;
    f[2].size = 20;
    f[2].displayLabel = QStringLiteral(" ");
    return f;
}

} // namespace

TframCustomBSP::TframCustomBSP(QWidget* parent) : TframCustomPicker(parent, providerFields(), QStringLiteral("Register"), true)
{
    setObjectName(QStringLiteral("framCustomBSP"));
}

void TframCustomBSP::Fill(const TPvLkCustomBSPArray& providers)
{
    m_providers = providers;
    std::vector<std::vector<QVariant>> rows;
    for (const TPvLkCustomBSPRec& p : providers)
        rows.push_back({p.Id, p.Name, QStringLiteral("Sign Up")});
    fillRows(rows);
}

void TframCustomBSP::GetSelectedProvider(TPvLkCustomBSPRec& provider) const
{
    // CurrentId gives 0 for an empty grid, which must not be matched against a provider whose Id
    // is 0.
    if (RowCount() == 0)
        return;
    const int id = CurrentId();
    for (const TPvLkCustomBSPRec& p : m_providers)
        if (p.Id == id) {
            provider = p;
            return;
        }
}

void TframCustomBSP::GetSignUpAddress(QString& text) const
{
    TPvLkCustomBSPRec p;
    // -1 stands for "nothing found": the lookup leaves p untouched without a match, and text then
    // keeps the caller's value.
    p.Id = -1;
    GetSelectedProvider(p);
    if (p.Id != -1)
        text = p.SignUpUrl;
}

QString TframCustomBSP::LinkAddress() const
{
    QString text;
    GetSignUpAddress(text);
    return text;
}
