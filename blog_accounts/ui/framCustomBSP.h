#pragma once
// Blog service providers that serve blogs under their own domain: name and a "Sign Up" link.
#include "blog_accounts/ui/framCustomPicker.h"
#include "companion/PvBlogService/PvLkRuleManagerIntf.h"

class TframCustomBSP : public TframCustomPicker {
public:
    explicit TframCustomBSP(QWidget* parent = nullptr);

    void Fill(const TPvLkCustomBSPArray& providers);
    // The kept provider of the current row; provider is left as it was when none matches.
    void GetSelectedProvider(TPvLkCustomBSPRec& provider) const;
    void GetSignUpAddress(QString& text) const;

protected:
    QString LinkAddress() const override;

private:
    TPvLkCustomBSPArray m_providers;
};
