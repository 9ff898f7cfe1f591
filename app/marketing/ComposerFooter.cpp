/*
 * Lays out the composer's bottom row and keeps its buttons in step with the model. Clicks go to
 * the model, or out as closeRequested; they do not change the buttons directly. The model's change
 * signals lead to follow(), which derives the texts, counts and enabled states afresh, so it can
 * run after any of them in any order.
 */
#include "app/marketing/ComposerFooter.h"

#include "app/kit/ButtonColours.h"
#include "app/marketing/ComposerControls.h"
#include "app/marketing/ComposerOutputOptions.h"
#include "app/marketing/MarketingComposerModel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

namespace tsn {

namespace {

// The style leaves a long text a few pixels from its button's frame, where it reads as
// running into it: the footer's buttons keep room on either side of their text.
constexpr int textRoom = 12;

// Sets the minimum width to the text plus the room and the frame on both sides: a text 100 pixels
// wide with a frame of 2 gives 100 + 2 * (12 + 2) = 128. The width is computed from the current
// text, so this must run again after each change of text.
void giveTextRoom(QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 2 * (textRoom + frame));
}

} // namespace

// The mode and generate buttons start without text; the follow() call at the end of the
// constructor fills them in.
ComposerFooter::ComposerFooter(MarketingComposerModel &model, QWidget *parent)
    : QWidget(parent), m_model(model), m_options(new ComposerOutputOptions(model, this)),
      m_mode(ComposerControls::pushButton(QString(), this)),
      m_close(ComposerControls::pushButton(QStringLiteral("Schließen"), this)),
      m_generate(ComposerControls::pushButton(QString(), this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_options->setMaximumWidth(560);
    row->addWidget(m_options, 0, Qt::AlignBottom);
    row->addStretch(1);
    for (QPushButton *button : {m_mode, m_close, m_generate})
        row->addWidget(button, 0, Qt::AlignBottom);
    ButtonColours::prominent(m_generate);

    connect(m_mode, &QPushButton::clicked, this, &ComposerFooter::switchMode);
    connect(m_close, &QPushButton::clicked, this, &ComposerFooter::closeRequested);
    // One connection serves both modes: the label changes with the mode, the call does not.
    connect(m_generate, &QPushButton::clicked, &m_model, &MarketingComposerModel::generate);

    using M = MarketingComposerModel;
    // The braced list has a single element type, so only signals with the same signature can join
    // it.
    for (const auto changed : {&M::panoramaModeChanged, &M::frameOnChanged, &M::sizeTransferImagesChanged,
                               &M::alsoSmallerIPhonesChanged, &M::editingPanoramaIDChanged, &M::folderGoneChanged})
        connect(&m_model, changed, this, &ComposerFooter::follow);
    follow();
}

// Only the model is changed here. The buttons are relabelled by follow() when panoramaModeChanged
// arrives, and the refresh comes after the mode is set.
void ComposerFooter::switchMode()
{
    const bool panorama = !m_model.panoramaMode();
    m_model.setPanoramaMode(panorama);
    // The panorama shows at once; back in single images the preview is already there.
    if (panorama)
        m_model.refreshPanoramaPreview();
}

void ComposerFooter::follow()
{
    const bool panorama = m_model.panoramaMode();
    const std::optional<ComposerPanoramaCandidates> candidates = m_model.panoramaCandidates();
    m_mode->setText(panorama ? QStringLiteral("Einzelbild") : QStringLiteral("Panorama-Vorschau"));
    m_mode->setToolTip(panorama ? QStringLiteral("Zurück zum Einzelbild-Modus")
                                : QStringLiteral("Die markierten Screenshots als ein breites Panorama vorschauen "
                                                 "(mindestens 2, gleiche Größe)"));
    // Without the folder nothing is made or drawn; "Schließen" stays.
    const bool there = !m_model.folderGone();
    m_options->setEnabled(there);
    // Back to single images is always possible.
    m_mode->setEnabled(panorama || (there && candidates));

    if (panorama) {
        const QString label = m_model.editingPanoramaID() ? QStringLiteral("Panorama aktualisieren (")
                                                          : QStringLiteral("Panorama erzeugen (");
        // Without candidates the text shows 0 and the button is disabled by the next line, so the
        // optional is never read while empty.
        m_generate->setText(label + QString::number(candidates ? candidates->images.size() : 0) + QLatin1Char(')'));
        m_generate->setEnabled(there && candidates.has_value());
    } else {
        const qsizetype count = m_model.chosenNames().size();
        m_generate->setText(QStringLiteral("Erzeugen (") + QString::number(count) + QLatin1Char(')'));
        m_generate->setEnabled(there && count > 0);
    }
    // This must come after the texts are set, because the widths are measured from them. It is
    // also where "Schließen" gets its room, although its text never changes.
    for (QPushButton *button : {m_mode, m_close, m_generate})
        giveTextRoom(button);
}

} // namespace tsn
