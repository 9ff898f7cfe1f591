#pragma once
#include "app/legal/LegalPage.h"

#include <QDateTime>
#include <optional>

class QLabel;

namespace tsn {
class Desktop;
struct LegalEntity;
class LegalLastUpdated;
class LegalLinkRow;
class LegalPageHeader;
class LegalSection;

// The imprint page of `entity`: the header, then section cards for the provider (the
// address with the company, ending with the country or else Germany), the contact (mail
// and website rows), the VAT identification number (only when the entity has one, even an
// empty one), the person responsible (their address without company or country) and the
// disclaimer (three standard paragraphs, or the caller's own content under the same
// head), then the date of the last revision when there is one. Texts follow the locale in
// effect; its title, "Legal notice" in that language, is the windowTitle. Takes ownership
// of `disclaimerOverride`; `desktop` must outlive the page. GUI thread only.
class ImprintView : public LegalPage {
    Q_OBJECT
public:
    ImprintView(const LegalEntity &entity, std::optional<QDateTime> lastUpdated, Desktop &desktop,
                QWidget *parent = nullptr);
    // With `disclaimerOverride` in place of the standard disclaimer; none keeps that.
    ImprintView(const LegalEntity &entity, std::optional<QDateTime> lastUpdated, QWidget *disclaimerOverride,
                Desktop &desktop, QWidget *parent = nullptr);

    LegalPageHeader *header() const { return m_header; }
    LegalSection *providerSection() const { return m_provider; }
    LegalSection *contactSection() const { return m_contact; }
    // Null without a VAT identification number.
    LegalSection *vatSection() const { return m_vat; }
    QLabel *vatLabel() const { return m_vatLabel; }
    QLabel *vatValue() const { return m_vatValue; }
    LegalSection *responsibleSection() const { return m_responsible; }
    LegalSection *disclaimerSection() const { return m_disclaimer; }
    // Null without a date.
    LegalLastUpdated *lastUpdatedLine() const { return m_lastUpdated; }
    QList<LegalLinkRow *> contactRows() const { return {m_email, m_website}; }

private:
    QWidget *contactRowsFor(const LegalEntity &entity, Desktop &desktop);
    QWidget *vatContent(const QString &vatID);
    QWidget *responsibleContent(const LegalEntity &entity);
    QWidget *standardDisclaimer();

    LegalPageHeader *m_header;
    LegalSection *m_provider;
    LegalSection *m_contact;
    LegalLinkRow *m_email = nullptr;
    LegalLinkRow *m_website = nullptr;
    LegalSection *m_vat = nullptr;
    QLabel *m_vatLabel = nullptr;
    QLabel *m_vatValue = nullptr;
    LegalSection *m_responsible;
    QLabel *m_responsibleNote = nullptr;
    LegalSection *m_disclaimer;
    // The titles and paragraphs of the standard disclaimer, by key; empty with an override.
    QList<std::pair<QLabel *, QString>> m_disclaimerTexts;
    LegalLastUpdated *m_lastUpdated = nullptr;
};

} // namespace tsn
