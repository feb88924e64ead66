#pragma once
// The blog server programs the wizard can talk to: server name and homepage (a link).
#include "blog_accounts/ui/framCustomPicker.h"
#include "companion/PvBlogService/PvLkRuleManagerIntf.h"

class TframCustomBlogServer : public TframCustomPicker {
public:
    explicit TframCustomBlogServer(QWidget* parent = nullptr);

    void Fill(const TPvLkSupportedBlogEngineArray& engines);
    // The kept engine of the current row; engine is left as it was when none matches.
    void GetSelectedEngine(TPvLkSupportedBlogEngineRec& engine) const;
    void GetHomepage(QString& text) const;

protected:
    QString LinkAddress() const override;

private:
    TPvLkSupportedBlogEngineArray m_engines;
};
