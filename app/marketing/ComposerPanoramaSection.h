#pragma once
#include <QStringList>
#include <QWidget>

class QLabel;
class QSlider;
class QVBoxLayout;

namespace tsn {

class ClaimRow;
class MarketingComposerModel;
class SymbolView;

// The composer's panorama section: its title (with a pencil while a stored panorama is
// edited), what the mode does, one claim row per strip and the tilt of the devices. The
// strips are the model's panorama candidates; claims are kept by file name, so a claim
// follows its screenshot when the strips are renumbered. `model` must outlive the
// section. GUI thread only.
class ComposerPanoramaSection : public QWidget {
    Q_OBJECT
public:
    // The slider's steps per degree.
    static constexpr int tiltSteps = 10;

    explicit ComposerPanoramaSection(MarketingComposerModel &model, QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    SymbolView *pencil() const { return m_pencil; }
    QList<ClaimRow *> claimRows() const { return m_rows; }
    QSlider *tiltSlider() const { return m_tilt; }
    QLabel *tiltValue() const { return m_tiltValue; }

private:
    void updateTitle();
    void updateClaims();
    void updateTilt();

    MarketingComposerModel &m_model;
    QLabel *m_title;
    SymbolView *m_pencil;
    QWidget *m_claims;
    QVBoxLayout *m_claimLayout;
    QList<ClaimRow *> m_rows;
    QStringList m_strips; // the screenshots the rows stand for, in strip order
    QSlider *m_tilt;
    QLabel *m_tiltValue;
};

} // namespace tsn
