#pragma once
#include "app/legal/LegalPage.h"

#include <QDateTime>
#include <optional>

namespace tsn {
class Desktop;
struct LegalEntity;
class LegalLastUpdated;
class LegalLinkRow;
class LegalPageHeader;
class LegalSection;
class LegalText;

// The frame of a privacy policy around the host's own sections: the header, the host's
// sections as they are (each an item of the page), the contact section that names and
// links the entity's address for privacy requests (its general address when it has none),
// then the date of the last revision when there is one. Texts follow the locale in effect;
// its title, "Privacy policy" in that language, is the windowTitle. Takes ownership of the
// sections; `desktop` must outlive the page. GUI thread only.
class PrivacyPolicyView : public LegalPage {
    Q_OBJECT
public:
    PrivacyPolicyView(const LegalEntity &entity, std::optional<QDateTime> lastUpdated,
                      const QList<QWidget *> &appSections, Desktop &desktop, QWidget *parent = nullptr);

    LegalPageHeader *header() const { return m_header; }
    LegalSection *contactSection() const { return m_contact; }
    LegalText *contactIntro() const { return m_intro; }
    LegalLinkRow *emailRow() const { return m_email; }
    // Null without a date.
    LegalLastUpdated *lastUpdatedLine() const { return m_lastUpdated; }

private:
    LegalPageHeader *m_header;
    LegalSection *m_contact;
    LegalText *m_intro;
    LegalLinkRow *m_email;
    LegalLastUpdated *m_lastUpdated = nullptr;
};

} // namespace tsn
