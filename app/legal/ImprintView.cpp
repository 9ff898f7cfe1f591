/*
 * Builds a page of section cards from one LegalEntity and keeps its colours and texts up to date.
 * The constructor creates the cards with empty titles, while the helper methods build their
 * contents and store pointers to the labels and rows that change later. Two callbacks then work
 * through those pointers: one sets colours from the theme, the other sets texts by key from the
 * string table. Values of the entity, such as the VAT number, go in once at construction and are
 * not translated.
 */
#include "app/legal/ImprintView.h"

#include "app/kit/Divider.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/SettingsTheme.h"
#include "app/kit/ThemeFollower.h"
#include "app/legal/LegalAddressBlock.h"
#include "app/legal/LegalEntity.h"
#include "app/legal/LegalLastUpdated.h"
#include "app/legal/LegalLinkRow.h"
#include "app/legal/LegalPageHeader.h"
#include "app/legal/LegalSection.h"
#include "app/legal/LegalStrings.h"
#include "app/legal/LegalText.h"
#include "app/legal/LegalTitledItem.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tsn {

namespace {

constexpr int contactSpacing = 16;
constexpr int imprintLineSpacing = 8;
constexpr int disclaimerSpacing = 20;

// The standard disclaimer: title and paragraph keys of its three blocks.
constexpr std::pair<const char *, const char *> disclaimerKeys[] = {
    {"imprint.disclaimer.content.title", "imprint.disclaimer.content.body"},
    {"imprint.disclaimer.links.title", "imprint.disclaimer.links.body"},
    {"imprint.disclaimer.copyright.title", "imprint.disclaimer.copyright.body"},
};

// Passing the widget to the layout's constructor installs the layout on it, so call this once per
// widget. Widgets added to the column later become children of that widget.
QVBoxLayout *leadingColumn(QWidget *widget, int spacing)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The line starts without text or colour; both come from the callbacks registered in the
// constructor, so each new caption line needs an entry in both.
QLabel *captionLine(QWidget *parent)
{
    QLabel *label = Labels::plain(QString(), parent);
    label->setFont(Fonts::style(TextStyle::Caption));
    label->setWordWrap(true);
    return label;
}

} // namespace

// Delegates with a null override, which makes the other constructor build the standard disclaimer.
ImprintView::ImprintView(const LegalEntity &entity, std::optional<QDateTime> lastUpdated, Desktop &desktop,
                         QWidget *parent)
    : ImprintView(entity, std::move(lastUpdated), nullptr, desktop, parent)
{
}

// The order matters: the helpers called for the sections set m_email, m_website, m_vatLabel,
// m_vatValue and m_responsibleNote, and the callbacks below use these pointers. Register the
// callbacks only after the sections exist.
ImprintView::ImprintView(const LegalEntity &entity, std::optional<QDateTime> lastUpdated, QWidget *disclaimerOverride,
                         Desktop &desktop, QWidget *parent)
    : LegalPage(parent)
{
    m_header = new LegalPageHeader("scale.3d", QString());
    m_provider = new LegalSection("building.2.fill", QString(), new LegalAddressBlock(entity, true));
    m_contact = new LegalSection("envelope.fill", QString(), contactRowsFor(entity, desktop));
    // This tests whether a number is present, not whether it has text: an optional holding an
    // empty string still gets its card. Without a number, m_vat and its two labels stay null.
    if (entity.vatID)
        m_vat = new LegalSection("number.square.fill", QString(), vatContent(*entity.vatID));
    m_responsible = new LegalSection("person.text.rectangle.fill", QString(), responsibleContent(entity));
    // standardDisclaimer() runs only without an override, so m_disclaimerTexts stays empty when
    // the caller supplies the content.
    m_disclaimer = new LegalSection("exclamationmark.triangle.fill", QString(),
                                    disclaimerOverride ? disclaimerOverride : standardDisclaimer());
    if (lastUpdated)
        m_lastUpdated = new LegalLastUpdated(*lastUpdated);
    // This list fixes the order of the items on the page. m_vat and m_lastUpdated are null when
    // the entity has no number or no date was given.
    for (QWidget *item : std::initializer_list<QWidget *>{m_header, m_provider, m_contact, m_vat, m_responsible,
                                                          m_disclaimer, m_lastUpdated})
        addItem(item);

    followTheme(this, [this](const SettingsTheme &theme) {
        Labels::setColour(m_responsibleNote, theme.textSecondary);
        // vatContent() sets both labels whenever m_vat is created, so this one check covers all
        // three pointers.
        if (m_vat) {
            Labels::setColour(m_vatLabel, theme.textSecondary);
            Labels::setColour(m_vatValue, theme.textPrimary);
        }
    });
    followLegalStrings(this, [this](const LegalStrings &strings, const QLocale &) {
        auto text = [&strings](const char *key) { return strings.text(QString::fromLatin1(key)); };
        setWindowTitle(text("imprint.title"));
        m_header->taglineLabel()->setText(text("imprint.header.tagline"));
        m_provider->titleLabel()->setText(text("imprint.section.provider"));
        m_contact->titleLabel()->setText(text("legal.section.contact"));
        m_email->setLabel(text("legal.contact.email"));
        m_website->setLabel(text("legal.contact.website"));
        // m_vatValue is left out because the number reads the same in every language.
        if (m_vat) {
            m_vat->titleLabel()->setText(text("imprint.section.vat"));
            m_vatLabel->setText(text("imprint.vat.label"));
        }
        m_responsible->titleLabel()->setText(text("imprint.section.responsible"));
        m_responsibleNote->setText(text("imprint.responsible.note"));
        m_disclaimer->titleLabel()->setText(text("imprint.section.disclaimer"));
        // With the standard disclaimer this covers six labels, a title and a paragraph for each of
        // three blocks; with an override it does nothing. std::as_const keeps the loop from
        // detaching the list.
        for (const auto &[label, key] : std::as_const(m_disclaimerTexts))
            label->setText(strings.text(key));
    });
}

QWidget *ImprintView::contactRowsFor(const LegalEntity &entity, Desktop &desktop)
{
    auto *rows = new QWidget;
    QVBoxLayout *column = leadingColumn(rows, contactSpacing);
    // emailURL() falls back to the website when the address does not form a valid mail link, so
    // this row can show the address and yet lead to the website.
    m_email = new LegalLinkRow("envelope.fill", QString(), entity.email, entity.emailURL(), desktop);
    m_website = new LegalLinkRow("globe", QString(), entity.websiteDisplay, entity.website, desktop);
    column->addWidget(m_email);
    column->addWidget(m_website);
    return rows;
}

QWidget *ImprintView::vatContent(const QString &vatID)
{
    auto *content = new QWidget;
    QVBoxLayout *column = leadingColumn(content, imprintLineSpacing);
    m_vatLabel = captionLine(content);
    // The same font serves the label and the height measurement below, so the reserved line
    // matches the text it is meant for.
    const QFont valueFont = Fonts::style(TextStyle::Body, QFont::DemiBold, FontDesign::Monospaced);
    m_vatValue = Labels::plain(vatID, content);
    m_vatValue->setFont(valueFont);
    // An empty number still keeps its line.
    m_vatValue->setMinimumHeight(QFontMetrics(valueFont).height());
    column->addWidget(m_vatLabel);
    column->addWidget(m_vatValue);
    return content;
}

QWidget *ImprintView::responsibleContent(const LegalEntity &entity)
{
    auto *content = new QWidget;
    QVBoxLayout *column = leadingColumn(content, imprintLineSpacing);
    m_responsibleNote = captionLine(content);
    column->addWidget(m_responsibleNote);
    column->addWidget(new Divider(Qt::Horizontal, content));
    // The constructor taking plain lines is used on purpose: it shows exactly these three and
    // never adds the Germany line, even when the entity has no country. The person's name comes
    // first and is therefore the semibold line.
    column->addWidget(new LegalAddressBlock({entity.personName, entity.street, entity.city}, content));
    return content;
}

QWidget *ImprintView::standardDisclaimer()
{
    auto *content = new QWidget;
    QVBoxLayout *column = leadingColumn(content, disclaimerSpacing);
    // Dividers go between blocks, not before the first, so three blocks get two dividers.
    bool first = true;
    for (const auto &[titleKey, bodyKey] : disclaimerKeys) {
        if (!first)
            column->addWidget(new Divider(Qt::Horizontal, content));
        first = false;
        auto *body = new LegalText(QString());
        auto *block = new LegalTitledItem(QString(), body, content);
        // The texts are stored with their keys instead of being set here, so the string callback
        // can fill them again when the language changes. A block that is not recorded here would
        // stay empty.
        m_disclaimerTexts.append({block->titleLabel(), QString::fromLatin1(titleKey)});
        m_disclaimerTexts.append({body, QString::fromLatin1(bodyKey)});
        column->addWidget(block);
    }
    return content;
}

} // namespace tsn
