#pragma once
#include "app/kit/SheetDialog.h"
#include "app/marketing/MarketingComposerInput.h"

#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace tsn {

class ComposerAILabelEditor;
class ComposerBackgroundEditor;
class ComposerFontEditor;
class ComposerFooter;
class ComposerHeader;
class ComposerImageList;
class ComposerNotices;
class ComposerPanoramaSection;
class ComposerPreviewPane;
class ComposerPreviewRenderer;
class MarketingComposerModel;
class ReloadNoticeOverlay;
class UserDefaults;

// The marketing composer for one language of a project: a sheet (without the common
// sheet header; Escape closes it) with the composer's own header, the work area of
// preview and settings column, and the footer. Without ImageMagick a banner takes the work
// area's place; header and footer stay. Images whose device frame is missing are marked in
// the list and named in the notices under the header; the others are made. The sheet loads its
// state when it is first shown. Its model saves every change at once, so closing saves
// nothing. While the project's folder is gone, the sheet shows what it had with the
// settings column disabled, and the preview says why. When the model has handed over its
// request (onRun or onRunPanorama, which the opener connects), the sheet accepts and
// closes. `defaults` must outlive the sheet; `renderer` may be null (no previews, the
// banner shows). GUI thread only.
class MarketingComposerSheet : public SheetDialog {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 1040;
    static constexpr int minimumHeight = 720;
    static constexpr int previewMinimumWidth = 300;
    static constexpr int settingsWidth = 360;
    // The image list keeps at least this height (its header and two cards); the settings
    // sections above it scroll when they need more than is left, but keep this much.
    static constexpr int imageListMinimumHeight = 280;
    static constexpr int sectionsMinimumHeight = 120;

    MarketingComposerSheet(MarketingComposerInput input, UserDefaults &defaults,
                           std::shared_ptr<ComposerPreviewRenderer> renderer, QWidget *parent = nullptr);
    ~MarketingComposerSheet() override;

    MarketingComposerModel &model() const { return *m_model; }

    // Parts, for tests.
    ComposerHeader *composerHeader() const { return m_header; }
    QWidget *workArea() const { return m_workArea; }
    QWidget *toolMissingPane() const { return m_toolMissing; }
    QLabel *toolMissingText() const { return m_toolMissingText; }
    ComposerPreviewPane *previewPane() const { return m_preview; }
    QWidget *settingsColumn() const { return m_settings; }
    QWidget *settingsSections() const { return m_sections; }
    QScrollArea *settingsSectionsScroll() const { return m_sectionsScroll; }
    ComposerPanoramaSection *panoramaSection() const { return m_panorama; }
    ComposerBackgroundEditor *backgroundEditor() const { return m_background; }
    ComposerFontEditor *fontEditor() const { return m_font; }
    ComposerAILabelEditor *aiLabelEditor() const { return m_aiLabel; }
    QScrollArea *imageListScroll() const { return m_imageScroll; }
    ComposerImageList *imageList() const { return m_imageList; }
    ComposerFooter *composerFooter() const { return m_footer; }

    ComposerNotices *notices() const { return m_notices; }
    // The notice floating over the work area after the files were reloaded from outside.
    ReloadNoticeOverlay *reloadNotice() const { return m_reloadNotice; }

    // The banner's text without ImageMagick: that it is missing and the command that
    // installs it here, then which device frames are missing too (none: not a word).
    static QString toolMissingMessage(const QStringList &missingFrames);

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildWorkArea();
    QWidget *buildSettingsColumn();
    QWidget *buildToolMissingPane();
    // The work area while previews can be drawn, else the banner; asked anew each time
    // the sheet is shown or activated, so installing the tools meanwhile is noticed.
    void updateAvailability();
    void updatePanoramaSection();
    // The sections' height: what they need, but no more than leaves the image list its
    // minimum (or what it needs, when that is less), and no less than their own minimum.
    void balanceSettingsColumn();

    std::shared_ptr<ComposerPreviewRenderer> m_renderer;
    MarketingComposerModel *m_model;
    bool m_loaded = false;

    ComposerHeader *m_header = nullptr;
    ComposerNotices *m_notices = nullptr;
    ReloadNoticeOverlay *m_reloadNotice = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_workArea = nullptr;
    QWidget *m_toolMissing = nullptr;
    QLabel *m_toolMissingText = nullptr;
    ComposerPreviewPane *m_preview = nullptr;
    QWidget *m_settings = nullptr;
    QWidget *m_sections = nullptr;
    QScrollArea *m_sectionsScroll = nullptr;
    QWidget *m_columnDivider = nullptr;
    ComposerPanoramaSection *m_panorama = nullptr;
    QWidget *m_panoramaDivider = nullptr;
    ComposerBackgroundEditor *m_background = nullptr;
    ComposerFontEditor *m_font = nullptr;
    ComposerAILabelEditor *m_aiLabel = nullptr;
    QScrollArea *m_imageScroll = nullptr;
    ComposerImageList *m_imageList = nullptr;
    ComposerFooter *m_footer = nullptr;
};

} // namespace tsn
