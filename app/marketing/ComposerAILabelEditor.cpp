/*
 * Edits the AI label either for the previewed image alone or for all images, showing one of two
 * editors at a time. User actions go to the model, and the model's change signals lead back to
 * update(), which sets all the controls from the model's state. The widgets hold no settings of
 * their own. An image's entry in aiOverrides() decides which editor is visible, and a value
 * missing from that entry falls back to the common one.
 */
#include "app/marketing/ComposerAILabelEditor.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Switch.h"
#include "app/kit/SymbolLabel.h"
#include "app/marketing/ComposerControls.h"
#include "app/marketing/MarketingComposerModel.h"
#include "core/LocaleDisplayName.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tsn {

namespace {
constexpr int labelRowSpacing = 8;

// Creates a vertical layout without margins and installs it on the widget, which owns it from then
// on.
QVBoxLayout *column(QWidget *widget)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(labelRowSpacing);
    return layout;
}

// A field that already shows the text is left alone, so the cursor of the one being
// typed into stays where it is.
void follow(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}
} // namespace

ComposerAILabelEditor::ComposerAILabelEditor(MarketingComposerModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *layout = column(this);

    auto *header = new QHBoxLayout;
    header->setSpacing(labelRowSpacing);
    header->addWidget(ComposerControls::sectionTitle(QStringLiteral("KI-Label"), this), 0, Qt::AlignVCenter);
    header->addStretch(1);

    const ComposerControls::ScopeSwitch scope = ComposerControls::scopeSwitch(
        QStringLiteral("Dieses Bild bekommt ein eigenes KI-Label, unabhängig von der globalen Einstellung."), this);
    m_scopeRow = scope.box;
    m_scopeSwitch = scope.toggle;
    header->addWidget(m_scopeRow, 0, Qt::AlignVCenter);

    m_allImages = new SymbolLabel("globe", QStringLiteral("für alle Bilder"), this);
    m_allImages->setTextFont(Fonts::style(TextStyle::Caption));
    m_allImages->setColour(Colors::secondaryLabel(this));
    header->addWidget(m_allImages, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    // Without a previewed image there is no entry to create or remove, so the click changes
    // nothing in the model.
    connect(m_scopeSwitch, &Switch::clicked, this, [this](bool on) {
        if (const std::optional<QString> file = m_model.previewFile())
            m_model.setOwnAILabel(on, *file);
    });

    // The previewed image's own label.
    m_ownEditor = new QWidget(this);
    auto *own = column(m_ownEditor);
    auto *ownTitle = new SymbolLabel("sparkles", QStringLiteral("eigenes KI-Label für dieses Bild"), m_ownEditor);
    ownTitle->setTextFont(Fonts::style(TextStyle::Caption));
    ownTitle->setColour(Colors::accent(this));
    own->addWidget(ownTitle);
    m_ownOn = new QCheckBox(QStringLiteral("Hinweis einblenden"), m_ownEditor);
    own->addWidget(m_ownOn);
    m_ownText = new QLineEdit(m_ownEditor);
    m_ownText->setPlaceholderText(QStringLiteral("Hinweistext"));
    own->addWidget(m_ownText);
    layout->addWidget(m_ownEditor);
    // clicked and textEdited report user input, not setChecked() or setText(). That keeps update()
    // from writing the values it displays back into the model, where a common value would become
    // the image's own.
    connect(m_ownOn, &QCheckBox::clicked, this, &ComposerAILabelEditor::setOwnOn);
    connect(m_ownText, &QLineEdit::textEdited, this, &ComposerAILabelEditor::setOwnText);

    // The common label of all images.
    m_commonEditor = new QWidget(this);
    auto *common = column(m_commonEditor);
    m_commonOn = new QCheckBox(QStringLiteral("KI-Hinweis einblenden"), m_commonEditor);
    m_commonOn->setToolTip(QStringLiteral(
        "Dezente Fußzeile mit einem KI-Transparenzhinweis, unten ins Bild eingebacken (auch im Upload)."));
    common->addWidget(m_commonOn);
    // The language name is read once, for the placeholder and the note; update() does not touch
    // either.
    const QString language = localeDisplayName(m_model.locale());
    m_commonText = new QLineEdit(m_commonEditor);
    m_commonText->setPlaceholderText(QStringLiteral("Hinweistext (") + language + u')');
    common->addWidget(m_commonText);
    m_note = Labels::plain(QStringLiteral("Je Store-Sprache vorbelegt, hier für ") + language
                               + QStringLiteral(" anpassbar. Andere Sprachen bekommen beim Lauf ihren Default."),
                           m_commonEditor);
    m_note->setWordWrap(true);
    Labels::setStyle(m_note, Fonts::style(TextStyle::Caption2), Colors::secondaryLabel(this));
    common->addWidget(m_note);
    layout->addWidget(m_commonEditor);
    connect(m_commonOn, &QCheckBox::clicked, &m_model, &MarketingComposerModel::setAiLabelOn);
    connect(m_commonText, &QLineEdit::textEdited, &m_model, &MarketingComposerModel::setAiLabelText);

    // Any of these four can change what is shown, so they share one full refresh. The list
    // compiles because the four signals have the same signature.
    for (auto signal : {&MarketingComposerModel::previewFileChanged, &MarketingComposerModel::aiOverridesChanged,
                        &MarketingComposerModel::aiLabelOnChanged, &MarketingComposerModel::aiLabelTextChanged})
        connect(&m_model, signal, this, &ComposerAILabelEditor::update);
    // The signals report later changes; this call establishes the first state.
    update();
}

bool ComposerAILabelEditor::hasOwnEntry() const
{
    const std::optional<QString> file = m_model.previewFile();
    return file && m_model.aiOverrides().contains(*file);
}

// Hides QWidget::update(): within this class the name means refreshing the controls from the
// model, not asking for a repaint.
void ComposerAILabelEditor::update()
{
    const std::optional<QString> file = m_model.previewFile();
    // The scope switch is offered for a previewed image that can be framed; otherwise the "für
    // alle Bilder" label takes its place.
    const bool scoped = file && m_model.isFrameable(m_model.imageURL(*file));
    const bool own = hasOwnEntry();
    m_scopeRow->setVisible(scoped);
    m_scopeSwitch->setChecked(own);
    m_allImages->setVisible(!scoped);

    // An image with an entry of its own shows it even when it can no longer be framed.
    m_ownEditor->setVisible(own);
    m_commonEditor->setVisible(!own);
    // An own entry implies a previewed file, so *file is valid in this branch.
    if (own) {
        const MktAILabel entry = m_model.aiOverrides().value(*file);
        // Each field falls back by itself. With the text set to "A", on unset and the common label
        // on, the box is checked beside "A"; turning the common label off unchecks it and leaves
        // "A".
        m_ownOn->setChecked(entry.on.value_or(m_model.aiLabelOn()));
        follow(m_ownText, entry.text.value_or(m_model.aiLabelText()));
    }
    // The common controls are brought up to date even while hidden, so they are right as soon as
    // the own entry goes away.
    m_commonOn->setChecked(m_model.aiLabelOn());
    follow(m_commonText, m_model.aiLabelText());
    // The text keeps its value while the label is off.
    m_commonText->setVisible(m_model.aiLabelOn());
    m_note->setVisible(m_model.aiLabelOn());
}

void ComposerAILabelEditor::setOwnOn(bool on)
{
    // Without this check, operator[] below would create an entry, and the image would leave the
    // common label without the scope switch being used.
    if (!hasOwnEntry())
        return;
    MarketingComposerModel::AILabels labels = m_model.aiOverrides();
    // Sets this one field in a copy of the map; the text, if unset, stays unset and keeps
    // following the common text.
    labels[*m_model.previewFile()].on = on;
    m_model.setAiOverrides(labels);
}

void ComposerAILabelEditor::setOwnText(const QString &text)
{
    if (!hasOwnEntry())
        return;
    MarketingComposerModel::AILabels labels = m_model.aiOverrides();
    // Clearing the field stores an empty text, which still counts as set: the image then has an
    // empty text of its own and does not return to the common one. When the model's signal leads
    // back to update(), the field already shows this text and keeps its cursor.
    labels[*m_model.previewFile()].text = text;
    m_model.setAiOverrides(labels);
}

} // namespace tsn
