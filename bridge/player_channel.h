// The movie channel of a form's player: the form's movie-call operations run over the Flash
// host's CallFunction and SetVariable on the form's player window. Windows trees only.
//
//   PlayerMovieChannel channel(host, playerWindow);
//   vz::callMovieFunction(channel, flash9Ready, name, arguments, delimiter);   // slot 8
//   return vz::invokeMovieCallback(channel, invokeText);                        // slot 105
//   vz::setCallFunctionVariable(channel, name, joinedArguments);                // slot 106
//   vz::deliverToMovie(form, name, arguments, delimiter);                       // events
#pragma once

#include <windows.h>

#include "bridge/movie_delivery.h"
#include "forms/player_host.h"

namespace vz {

class PlayerMovieChannel : public MovieChannel {
public:
    PlayerMovieChannel(PlayerHost& host, HWND player) : host_(host), player_(player) {}

    bool hasPlayer() override { return player_ != nullptr; }
    // The player's answer (at most 1023 characters) is not needed by any caller.
    void callFunction(const std::wstring& invokeText) override {
        if (player_ != nullptr) {
            (void)host_.callFunction(player_, invokeText);
        }
    }
    // A failure reported by the player is ignored, as every caller here does.
    void setVariable(const std::wstring& name, const std::wstring& value) override {
        if (player_ != nullptr) {
            (void)host_.setVariable(player_, name, value);
        }
    }

private:
    PlayerHost& host_;
    HWND player_;
};

} // namespace vz
