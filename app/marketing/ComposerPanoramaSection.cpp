/*
 * Edits the panorama's claims and tilt, with a title that tells whether an existing panorama is
 * being edited. Each part has its own update method, called once at construction and again on the
 * model signals that concern it. The claim rows follow the list of candidate images and are
 * replaced only when that list differs. The tilt runs both ways: the slider writes to the model,
 * and updateTilt() brings the model's value back to the slider and its label without starting
 * another write.
 */
#include "app/marketing/ComposerPanoramaSection.h"

#include "app/kit/Colors.h"
#include "app/kit/Fonts.h"
#include "app/kit/Labels.h"
#include "app/kit/Symbols.h"
#include "app/kit/SymbolView.h"
#include "app/marketing/ClaimRow.h"
#include "app/marketing/ComposerControls.h"
#include "app/marketing/MarketingComposerModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace tsn {

namespace {
constexpr double maxTilt = 20;
} // namespace

ComposerPanoramaSection::ComposerPanoramaSection(MarketingComposerModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_title = ComposerControls::sectionTitle(QString(), this);
    titleRow->addWidget(m_title);
    const QFont caption = Fonts::style(TextStyle::Caption);
    m_pencil = new SymbolView("pencil", Colors::secondaryLabel(this), Symbols::sizeFor(caption), this);
    titleRow->addWidget(m_pencil);
    titleRow->addStretch(1);
    layout->addLayout(titleRow);

    auto *explanation = Labels::plain(
        QStringLiteral("Je markierter Screenshot wird ein Streifen. Claims, Verlauf und Schrift gelten nur fürs "
                       "Panorama und sind unabhängig von den Einzelbildern."),
        this);
    explanation->setWordWrap(true);
    Labels::setStyle(explanation, caption, Colors::secondaryLabel(this));
    layout->addWidget(explanation);

    m_claims = new QWidget(this);
    m_claimLayout = new QVBoxLayout(m_claims);
    m_claimLayout->setContentsMargins(0, 0, 0, 0);
    m_claimLayout->setSpacing(6);
    layout->addWidget(m_claims);

    auto *tiltRow = new QHBoxLayout;
    tiltRow->setSpacing(8);
    tiltRow->addWidget(Labels::plain(QStringLiteral("Neigung"), this));
    m_tilt = new QSlider(Qt::Horizontal, this);
    m_tilt->setAccessibleName(QStringLiteral("Neigung"));
    // The slider counts whole steps, tiltSteps to a degree, because QSlider holds integers only;
    // its right end is 20 degrees.
    m_tilt->setRange(0, int(maxTilt) * tiltSteps);
    tiltRow->addWidget(m_tilt, 1);
    m_tiltValue = Labels::plain(QString(), this);
    Labels::setStyle(m_tiltValue, Fonts::style(TextStyle::Caption, QFont::Normal, FontDesign::Monospaced),
                     Colors::secondaryLabel(this));
    // A fixed width keeps the slider from changing its length when the text grows, as from "9°" to
    // "10°".
    m_tiltValue->setFixedWidth(34);
    m_tiltValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tiltRow->addWidget(m_tiltValue);
    layout->addLayout(tiltRow);

    connect(m_tilt, &QSlider::valueChanged, this,
            [this](int steps) { m_model.setPanoramaTilt(double(steps) / tiltSteps); });
    connect(&m_model, &MarketingComposerModel::editingPanoramaIDChanged, this, &ComposerPanoramaSection::updateTitle);
    for (auto signal : {&MarketingComposerModel::frameOnChanged, &MarketingComposerModel::panoramaModeChanged,
                        &MarketingComposerModel::sizeTransferImagesChanged})
        connect(&m_model, signal, this, &ComposerPanoramaSection::updateClaims);
    connect(&m_model, &MarketingComposerModel::panoramaTiltChanged, this, &ComposerPanoramaSection::updateTilt);
    updateTitle();
    updateClaims();
    updateTilt();
}

void ComposerPanoramaSection::updateTitle()
{
    const bool editing = m_model.editingPanoramaID().has_value();
    m_title->setText(editing ? QStringLiteral("Panorama bearbeiten") : QStringLiteral("Panorama"));
    m_pencil->setVisible(editing);
}

void ComposerPanoramaSection::updateClaims()
{
    const std::optional<ComposerPanoramaCandidates> candidates = m_model.panoramaCandidates();
    const QStringList strips = candidates ? candidates->images : QStringList();
    // Rows are rebuilt only when the strips change, so typing keeps its field.
    if (strips == m_strips)
        return;
    m_strips = strips;
    // All rows go, even for images that remain, because a row is bound to its index: when a, b, c
    // becomes a, c, the row for c moves from index 2 to 1.
    qDeleteAll(m_rows);
    m_rows.clear();
    for (qsizetype index = 0; index < strips.size(); ++index) {
        auto *row = new ClaimRow(m_model, int(index), strips.at(index), m_claims);
        m_claimLayout->addWidget(row);
        m_rows.append(row);
    }
    m_claims->setVisible(!m_rows.isEmpty());
}

void ComposerPanoramaSection::updateTilt()
{
    const double tilt = m_model.panoramaTilt();
    // setValue() would otherwise emit valueChanged, and the connected lambda would write the
    // rounded or clamped slider position over the model's exact tilt.
    const QSignalBlocker quiet(m_tilt);
    // Rounds to the nearest step, since a plain cast would turn a product such as 14.9999 into 14.
    // The label shows the model's value in whole degrees, so it can be coarser than the slider.
    m_tilt->setValue(int(std::lround(tilt * tiltSteps)));
    m_tiltValue->setText(QString::asprintf("%.0f°", tilt));
}

} // namespace tsn
