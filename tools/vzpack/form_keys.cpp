// One [[form]] table: a form record with the defaults of an ordinary window, then each key.
#include "container/scramble.h"
#include "tools/vzpack/table_reader.h"

namespace vz::vzpack {

// Fills the record in layers: first the defaults, then the keys of the table on top, then the
// files, whose checks depend on keys read before them. The order matters: a default assigned after
// its key would wipe out what the project says.
container::FormRecord readForm(Context& ctx, const toml::table& t, std::size_t index) {
    using container::FormRecord;
    // The prefix puts the form's index in front of key names, so index 0 gives "form[0]." and the
    // nested table below "form[0].reserved.".
    TableReader r(ctx, t, "form[" + std::to_string(index) + "].");
    FormRecord f;
    f.formatVersion = container::kNewestFormVersion;
    // Defaults a user would expect of an ordinary window.
    f.width = 550;
    f.height = 400;
    f.maximizeBox = f.minimizeBox = f.systemMenu = true;
    f.visibleAtStart = true;
    // The top of the range 0 to 255 that the "alpha" key accepts.
    f.alpha = 255;
    f.altF4Closes = true;
    // White, whichever end the red byte is on.
    f.backgroundColor = 0xFFFFFF;

    set(f.formatVersion, r.integer("format-version", 1, std::numeric_limits<std::int32_t>::max()));
    set(f.name, r.text("name"));
    set(f.title, r.text("title"));
    set(f.centred, r.boolean("centred"));
    set(f.x, r.integer("x"));
    set(f.y, r.integer("y"));
    set(f.positionUnit, r.choice("position-unit", {{"pixels", 0}, {"percent", 1}}));
    set(f.width, r.integer("width"));
    set(f.height, r.integer("height"));
    set(f.sizeUnit, r.choice("size-unit", {{"pixels", 0}, {"percent", 1}}));
    set(f.windowType,
        r.choice("window-type", {{"normal", 0}, {"layered", 1}, {"shaped", 2}, {"transparent", 3}}));
    set(f.borderStyle, r.choice("border-style", {{"standard", 0},
                                                 {"sizeable", 1},
                                                 {"tool", 2},
                                                 {"sizeable-tool", 3},
                                                 {"dialog", 4},
                                                 {"none", 5}}));
    set(f.maximizeBox, r.boolean("maximize-box"));
    set(f.minimizeBox, r.boolean("minimize-box"));
    set(f.systemMenu, r.boolean("system-menu"));
    set(f.initialState, r.choice("initial-state", {{"normal", 0}, {"minimized", 1}, {"maximized", 2}}));
    set(f.scaling, r.boolean("scaling"));
    set(f.showAllScaling, r.boolean("show-all"));
    set(f.visibleAtStart, r.boolean("visible"));
    set(f.alwaysOnTop, r.boolean("always-on-top"));
    set(f.alpha, r.integer("alpha", 0, 255));
    setFlagInt(f.fadeIn, r.boolean("fade-in"));
    setFlagInt(f.fadeOut, r.boolean("fade-out"));
    set(f.escapeCloses, r.boolean("escape-closes"));
    set(f.altF4Closes, r.boolean("alt-f4-closes"));
    set(f.backgroundColor, r.color("background-color"));
    set(f.popupFrame, r.boolean("popup-frame"));
    // One list for the three buttons keeps their names and numbers the same: "drag" is stored as 2
    // for each. It is a named local so that its elements outlive the three calls.
    const std::initializer_list<Choice> buttons = {{"movie", 0}, {"ignore", 1}, {"drag", 2}};
    set(f.leftButton, r.choice("mouse-left", buttons));
    set(f.middleButton, r.choice("mouse-middle", buttons));
    set(f.rightButton, r.choice("mouse-right", buttons));
    set(f.fixedPlayerSize, r.boolean("fixed-player-size"));
    set(f.surroundColor, r.color("surround-color"));
    set(f.playerWidth, r.integer("player-width"));
    set(f.playerHeight, r.integer("player-height"));

    // The node is asked for first, so that a missing key gets its own message, apart from a key
    // that is there but yields no file.
    if (const toml::node* n = r.node("movie"); n == nullptr) {
        r.error(nullptr, "movie", "missing: every form needs a movie file");
    } else if (auto movie = r.fileOf(n, "movie")) {
        f.movie = container::scrambleMovie(*movie);
    }
    // The mask is packed with the addend of the Movie block kind, although it holds an image.
    if (auto mask = r.file("mask")) {
        f.maskImage = packOrFail(r, "mask", *mask, container::addendOf(container::BlockKind::Movie));
    } else if (f.windowType == 2 && t.get("mask") == nullptr) {
        // 2 is "shaped" in the window-type choices, so this check must follow that key. Asking for
        // the node again keeps the message for an absent key; a mask that is named but could not
        // be read does not get it.
        r.error(t.get("window-type"), "mask", "a shaped window needs a mask image");
    }
    if (auto second = r.file("second-movie")) {
        f.secondMovie = container::scrambleMovie(*second);
    }
    // This block and block-11 are moved into the record just as they were read, while the two
    // movies are scrambled and the mask is packed.
    if (auto extra = r.file("extra-block")) {
        f.extraBlock = std::move(*extra);
    }
    if (auto block = r.file("block-11")) {
        f.block11 = std::move(*block);
    }
    if (const toml::table* reserved = r.subtable("reserved")) {
        // The nested table gets a reader of its own over the same context, with its own finish.
        TableReader rr(ctx, *reserved, r.prefix() + "reserved.");
        rr.integers("numbers-13", f.reserved13);
        set(f.reserved15, rr.integer("number-15"));
        set(f.reserved17, rr.text("text-17"));
        set(f.reserved30, rr.integer("number-30"));
        rr.finish();
    }
    // Comes after the last key has been asked for, as with the nested reader above.
    r.finish();
    return f;
}

} // namespace vz::vzpack
