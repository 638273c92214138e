/*
 * Builds a form's settings either from a stored record or from a script's request. The record path
 * copies field by field, casting stored numbers to the form enums unchecked, and then takes the
 * movie out of the record, so a record can be converted with its movie only once. The request path
 * starts from default settings and sets only what a run-time form needs to differ.
 */
#include "app/form_settings_conversion.h"

#include "container/scramble.h"

namespace vz {

FormSettings formSettingsFromRecord(container::FormRecord& record) {
    // Older movies play as version 8. A movie left in the executable is not read into memory to
    // change that byte: it plays through the bridge, which raises the byte as it writes the movie
    // out.
    if (std::optional<std::uint8_t> version = record.movieVersion();
        version && *version < 8 && !record.largeMovie) {
        // Has to happen before takeMovie below empties the record. A version 6 movie becomes 8, a
        // version 9 movie is left alone, and so is a record that yields no version.
        record.setMovieVersion(8);
    }
    FormSettings s;
    s.name = record.name;
    s.centred = record.centred;
    s.x = record.x;
    s.y = record.y;
    s.positionUnit = record.positionUnit;
    s.width = record.width;
    s.height = record.height;
    s.sizeUnit = record.sizeUnit;
    s.windowType = static_cast<WindowType>(record.windowType);
    s.borderStyle = static_cast<BorderStyle>(record.borderStyle);
    s.maximizeBox = record.maximizeBox;
    s.minimizeBox = record.minimizeBox;
    s.systemMenu = record.systemMenu;
    s.initialState = static_cast<InitialState>(record.initialState);
    s.scalingOn = record.scaling;
    s.showAllScaling = record.showAllScaling;
    s.visibleAtStart = record.visibleAtStart;
    s.alwaysOnTop = record.alwaysOnTop;
    s.alpha = record.alpha;
    s.fadeIn = record.fadeIn;
    s.fadeOut = record.fadeOut;
    s.escapeCloses = record.escapeCloses;
    s.altF4Closes = record.altF4Closes;
    s.backgroundColor = static_cast<std::uint32_t>(record.backgroundColor);
    s.popupFrame = record.popupFrame;
    s.leftButton = static_cast<ButtonMode>(record.leftButton);
    s.middleButton = static_cast<ButtonMode>(record.middleButton);
    s.rightButton = static_cast<ButtonMode>(record.rightButton);
    s.title = record.title;
    s.fixedPlayerSize = record.fixedPlayerSize;
    s.surroundColor = static_cast<std::uint32_t>(record.surroundColor);
    s.playerWidth = record.playerWidth;
    s.playerHeight = record.playerHeight;
    s.movie = record.takeMovie();
    if (!record.secondMovie.empty()) {
        // The second movie is unscrambled here, with the addend of the Movie block kind, and goes
        // into its own memory buffer; `previewMovie` keeps its default when the record has none.
        s.previewMovie = bytesInMemory(
            container::movieScramble(record.secondMovie, container::addendOf(container::BlockKind::Movie)));
    }
    // Other window types keep the default mask, so the image is not unpacked for them.
    if (s.windowType == WindowType::Shaped) {
        s.maskImage = record.maskImageBytes();
    }
    return s;
}

// Takes the request by value so that the movie bytes can be moved into the settings at the end.
// Fields not set here, such as `centred` and the fades, keep the defaults of FormSettings.
FormSettings runTimeFormSettings(RunTimeFormRequest request) {
    FormSettings s;
    s.name = request.name;
    s.x = request.x;
    s.y = request.y;
    s.width = request.width;
    s.height = request.height;
    s.windowType = static_cast<WindowType>(request.windowKind);
    s.borderStyle = static_cast<BorderStyle>(request.frameStyle);
    // A fresh record has the caption-less popup frame; a run-time form has its caption.
    s.popupFrame = false;
    s.maximizeBox = true;
    s.minimizeBox = true;
    s.systemMenu = true;
    s.scalingOn = true;
    s.visibleAtStart = true;
    s.alpha = 255;
    s.altF4Closes = true;
    s.movie = bytesInMemory(std::move(request.movie));
    return s;
}

} // namespace vz
