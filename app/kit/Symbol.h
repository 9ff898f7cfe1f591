#pragma once
#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tsn {

// One system symbol name as the screens write it and the Material Icons glyph that
// draws it. Several names may share a glyph.
struct SymbolGlyph {
    std::string_view name;     // "key.fill"
    std::string_view material; // the glyph's name in the Material Icons font, "vpn_key"
    char16_t codepoint;        // its code point in MaterialIcons-Regular.ttf
};

// The one table of symbols, sorted by name (byte order). A name missing here cannot be
// written as a Symbol literal: the build fails where it is used.
inline constexpr SymbolGlyph symbolGlyphs[] = {
    {"appletv", "tv", 0xe333},
    {"applewatch", "watch", 0xe334},
    {"arrow.clockwise", "refresh", 0xe5d5},
    {"arrow.down.circle.fill", "arrow_circle_down", 0xf181},
    {"arrow.right.circle.fill", "arrow_circle_right", 0xeaaa},
    {"arrow.trianglehead.2.clockwise.rotate.90", "sync", 0xe627},
    {"arrow.up.circle.fill", "arrow_circle_up", 0xf182},
    {"arrow.up.forward.square", "open_in_new", 0xe89e},
    {"arrow.up.left.and.arrow.down.right", "open_in_full", 0xf1ce},
    {"arrow.up.right", "north_east", 0xf1e1},
    {"bolt.circle.fill", "offline_bolt", 0xe932},
    {"bolt.horizontal.circle.fill", "offline_bolt", 0xe932},
    {"brain.head.profile", "psychology", 0xea4a},
    {"bubble.left.and.bubble.right", "forum", 0xe0bf},
    {"building.2.fill", "business", 0xe0af},
    {"camera.aperture", "camera", 0xe3af},
    {"camera.fill", "photo_camera", 0xe412},
    {"camera.metering.matrix", "center_focus_weak", 0xe3b5},
    {"camera.viewfinder", "crop_free", 0xe3c2},
    {"character.bubble", "translate", 0xe8e2},
    {"chart.bar.fill", "bar_chart", 0xe26b},
    {"checklist", "checklist", 0xe6b1},
    {"checkmark", "check", 0xe5ca},
    {"checkmark.circle", "check_circle_outline", 0xe92d},
    {"checkmark.circle.fill", "check_circle", 0xe86c},
    {"checkmark.icloud", "cloud_done", 0xe2bf},
    {"checkmark.seal", "verified", 0xef76},
    {"checkmark.seal.fill", "verified", 0xef76},
    {"checkmark.shield", "gpp_good", 0xf013},
    {"chevron.left", "chevron_left", 0xe5cb},
    {"chevron.right", "chevron_right", 0xe5cc},
    {"chevron.up", "expand_less", 0xe5ce},
    {"circle", "radio_button_unchecked", 0xe836},
    {"circle.dashed", "incomplete_circle", 0xe79b},
    {"circle.fill", "circle", 0xef4a},
    {"clock", "schedule", 0xe8b5},
    {"clock.arrow.circlepath", "history", 0xe889},
    {"clock.badge", "watch_later", 0xe924},
    {"clock.badge.plus", "more_time", 0xea5d},
    {"doc.on.clipboard", "content_paste", 0xe14f},
    {"doc.on.doc", "content_copy", 0xe14d},
    {"dot.radiowaves.left.and.right", "sensors", 0xe51e},
    {"envelope.fill", "email", 0xe0be},
    {"exclamationmark.circle", "error_outline", 0xe001},
    {"exclamationmark.triangle", "warning_amber", 0xf083},
    {"exclamationmark.triangle.fill", "warning", 0xe002},
    {"eye", "visibility", 0xe8f4},
    {"eye.slash", "visibility_off", 0xe8f5},
    {"folder", "folder", 0xe2c7},
    {"folder.badge.gearshape", "folder_special", 0xe617},
    {"gauge.with.dots.needle.33percent", "speed", 0xe9e4},
    {"gearshape", "settings", 0xe8b8},
    {"gearshape.fill", "settings", 0xe8b8},
    {"globe", "public", 0xe80b},
    {"hammer", "hardware", 0xea59},
    {"hand.draw", "gesture", 0xe155},
    {"hand.raised.fill", "pan_tool", 0xe925},
    {"hand.tap", "touch_app", 0xe913},
    {"hourglass", "hourglass_empty", 0xe88b},
    {"icloud", "cloud_queue", 0xe2c2},
    {"icloud.and.arrow.down", "cloud_download", 0xe2c0},
    {"icloud.and.arrow.up", "cloud_upload", 0xe2c3},
    {"info.circle", "info_outline", 0xe88f},
    {"info.circle.fill", "info", 0xe88e},
    {"ipad", "tablet_mac", 0xe331},
    {"iphone", "phone_iphone", 0xe325},
    {"key.fill", "vpn_key", 0xe0da},
    {"keyboard", "keyboard", 0xe312},
    {"line.3.horizontal", "menu", 0xe5d2},
    {"list.number", "format_list_numbered", 0xe242},
    {"location", "location_searching", 0xe1b7},
    {"location.circle.fill", "my_location", 0xe55c},
    {"location.fill", "my_location", 0xe55c},
    {"lock", "lock", 0xe897},
    {"lock.shield.fill", "security", 0xe32a},
    {"macbook", "laptop_mac", 0xe320},
    {"magnifyingglass", "search", 0xe8b6},
    {"mappin", "place", 0xe55f},
    {"message", "message", 0xe0c9},
    {"minus.circle", "remove_circle_outline", 0xe15d},
    {"minus.circle.fill", "remove_circle", 0xe15c},
    {"number", "tag", 0xe9ef},
    {"number.square", "pin", 0xf045},
    {"number.square.fill", "pin", 0xf045},
    {"paintbrush", "brush", 0xe3ae},
    {"paintbrush.fill", "brush", 0xe3ae},
    {"pause.circle.fill", "pause_circle_filled", 0xe035},
    {"pause.fill", "pause", 0xe034},
    {"pencil", "edit", 0xe3c9},
    {"person.badge.key", "manage_accounts", 0xf02e},
    {"person.badge.key.fill", "manage_accounts", 0xf02e},
    {"person.crop.circle.fill", "account_circle", 0xe853},
    {"person.crop.square", "account_box", 0xe851},
    {"person.text.rectangle.fill", "badge", 0xea67},
    {"photo", "photo", 0xe410},
    {"photo.badge.arrow.down", "download", 0xf090},
    {"photo.badge.exclamationmark", "broken_image", 0xe3ad},
    {"photo.on.rectangle.angled", "photo_library", 0xe413},
    {"play.circle.fill", "play_circle_filled", 0xe038},
    {"play.fill", "play_arrow", 0xe037},
    {"plus", "add", 0xe145},
    {"plus.circle", "add_circle_outline", 0xe148},
    {"plus.circle.fill", "add_circle", 0xe147},
    {"plus.rectangle.on.rectangle", "library_add", 0xe02e},
    {"record.circle", "radio_button_checked", 0xe837},
    {"record.circle.fill", "fiber_manual_record", 0xe061},
    {"rectangle.on.rectangle", "filter_none", 0xe3e0},
    {"rectangle.split.3x1", "view_week", 0xe8f3},
    {"scale.3d", "view_in_ar", 0xe9fe},
    {"scope", "gps_fixed", 0xe1b3},
    {"shippingbox", "inventory_2", 0xe1a1},
    {"shippingbox.fill", "inventory_2", 0xe1a1},
    {"slider.horizontal.3", "tune", 0xe429},
    {"sparkles", "auto_awesome", 0xe65f},
    {"square.and.arrow.down", "save_alt", 0xe171},
    {"square.and.arrow.down.on.square", "system_update_alt", 0xe8d7},
    {"square.and.arrow.up", "ios_share", 0xe6b8},
    {"square.stack.3d.up", "layers", 0xe53b},
    {"square.stack.3d.up.fill", "layers", 0xe53b},
    {"terminal", "terminal", 0xeb8e},
    {"terminal.fill", "terminal", 0xeb8e},
    {"text.alignleft", "format_align_left", 0xe236},
    {"text.bubble.fill", "chat", 0xe0b7},
    {"textformat", "text_fields", 0xe262},
    {"trash", "delete", 0xe872},
    {"tray.and.arrow.down", "move_to_inbox", 0xe168},
    {"wand.and.stars", "auto_fix_high", 0xe663},
    {"wrench.and.screwdriver", "handyman", 0xf10b},
    {"xmark", "close", 0xe5cd},
    {"xmark.circle.fill", "cancel", 0xe5c9},
    {"xmark.octagon.fill", "dangerous", 0xe99a},
};

namespace detail {
// Not constexpr on purpose: a Symbol literal whose name is not in the table reaches this
// call during compilation, and the compiler reports it by this name.
void symbolNameHasNoGlyph();

consteval int symbolIndex(std::string_view name)
{
    int index = 0;
    for (const SymbolGlyph &glyph : symbolGlyphs) {
        if (glyph.name == name)
            return index;
        ++index;
    }
    symbolNameHasNoGlyph();
    return -1;
}
} // namespace detail

// A system symbol known to the table. String literals convert to it at compile time:
//   Symbols::icon("xmark.circle.fill", colour, 16)
// Where a template forwards the literal (std::pair, emplace_back), name the type:
// Symbol("iphone"). Names that arrive at run time go through fromName().
class Symbol {
public:
    template <std::size_t N>
    consteval Symbol(const char (&name)[N]) : m_index(detail::symbolIndex(std::string_view(name, N - 1)))
    {
    }

    // The symbol of that name; nothing when the table does not know it.
    static std::optional<Symbol> fromName(QStringView name);

    QString name() const;
    QString materialName() const;
    QChar glyph() const { return QChar(symbolGlyphs[m_index].codepoint); }

    friend bool operator==(Symbol, Symbol) = default;

private:
    constexpr explicit Symbol(int index) : m_index(index) {}
    int m_index;
};

} // namespace tsn
