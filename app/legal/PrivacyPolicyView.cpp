/*
 * Assembles the privacy page from a header, the caller's sections, a contact card and, when a date
 * is given, a closing line. The page's own widgets are created with empty texts, which one string
 * follower fills in now and after each change of locale. It does not touch the caller's sections
 * or the closing line, which renews its own text.
 */
#include "app/legal/PrivacyPolicyView.h"

#include "app/legal/LegalEntity.h"
#include "app/legal/LegalLastUpdated.h"
#include "app/legal/LegalLinkRow.h"
#include "app/legal/LegalPageHeader.h"
#include "app/legal/LegalSection.h"
#include "app/legal/LegalStrings.h"
#include "app/legal/LegalText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int contactSpacing = 12;
} // namespace

PrivacyPolicyView::PrivacyPolicyView(const LegalEntity &entity, std::optional<QDateTime> lastUpdated,
                                     const QList<QWidget *> &appSections, Desktop &desktop, QWidget *parent)
    : LegalPage(parent)
{
    m_header = new LegalPageHeader("lock.shield.fill", QString());
    auto *contact = new QWidget;
    auto *column = new QVBoxLayout(contact);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(contactSpacing);
    m_intro = new LegalText(QString(), contact);
    // The address on display and the link are resolved separately: when no address forms a valid
    // mail link, the row still shows the address but opens the website.
    m_email = new LegalLinkRow("envelope.fill", QString(), entity.effectivePrivacyEmail(), entity.privacyEmailURL(),
                               desktop, contact);
    column->addWidget(m_intro);
    column->addWidget(m_email);
    m_contact = new LegalSection("envelope.fill", QString(), contact);
    if (lastUpdated)
        m_lastUpdated = new LegalLastUpdated(*lastUpdated);

    addItem(m_header);
    // The sections appear in list order and pass to the page's ownership; addItem skips a null
    // entry.
    for (QWidget *section : appSections)
        addItem(section);
    addItem(m_contact);
    addItem(m_lastUpdated);

    followLegalStrings(this, [this](const LegalStrings &strings, const QLocale &) {
        setWindowTitle(strings.text(QStringLiteral("privacy.title")));
        m_header->taglineLabel()->setText(strings.text(QStringLiteral("privacy.header.tagline")));
        m_contact->titleLabel()->setText(strings.text(QStringLiteral("legal.section.contact")));
        m_intro->setText(strings.text(QStringLiteral("privacy.contact.intro")));
        // Goes through setLabel, not the caption label, so that the accessible name changes along
        // with the caption.
        m_email->setLabel(strings.text(QStringLiteral("legal.contact.email")));
    });
}

} // namespace tsn
