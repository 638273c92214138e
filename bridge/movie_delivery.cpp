/*
 * Calls functions in a form's movie by one of two routes and has the matching text built for each.
 * An event enters at raiseMovieEvent, passes twice through deliverToMovie, which picks the route,
 * and goes on to the form's own operations. The functions that take a MovieChannel do the final
 * step and look for a player at the moment of the call, so a missing one is passed over silently.
 */
#include "bridge/movie_delivery.h"

#include "bridge/wire_format.h"
#include "sdk/form_interface.h"

namespace vz {

MovieRoute movieRouteOf(const FormInterface& form) {
    return form.flash9Ready ? MovieRoute::Direct : MovieRoute::Bridge;
}

void callMovieFunction(MovieChannel& channel, MovieRoute route, const std::wstring& functionName,
                       const std::wstring& argumentText, const std::wstring& delimiter) {
    // A form whose player is gone (closed while an event was on its way) hears nothing.
    if (!channel.hasPlayer()) {
        return;
    }
    // The direct route hands over the raw argument text with its delimiter; the bridge route needs
    // the pieces joined first.
    if (route == MovieRoute::Direct) {
        channel.callFunction(buildFunctionInvoke(functionName, argumentText, delimiter));
        return;
    }
    channel.setVariable(std::wstring(kCallFunctionVariable),
                        buildCallFunctionValue(functionName, joinMovieArguments(argumentText, delimiter)));
}

bool invokeMovieCallback(MovieChannel& channel, const std::wstring& invokeText) {
    if (channel.hasPlayer()) {
        channel.callFunction(invokeText);
    }
    return true;
}

void setCallFunctionVariable(MovieChannel& channel, const std::wstring& functionName,
                             const std::wstring& joinedArguments) {
    if (!channel.hasPlayer()) {
        return;
    }
    channel.setVariable(std::wstring(kCallFunctionVariable),
                        buildCallFunctionValue(functionName, joinedArguments));
}

void deliverToMovie(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                    const std::wstring& delimiter) {
    // Joined before the route is chosen because both branches take the joined form.
    const std::wstring joined = joinMovieArguments(argumentText, delimiter);
    // On a direct form one event can therefore use both routes: its handler goes through the
    // callback, its structured text through the variable.
    if (movieRouteOf(form) == MovieRoute::Direct && functionName != kDispatchEventFunction) {
        form.invokeMovieCallback(buildEventCallbackInvoke(functionName, joined));
    } else {
        form.setCallFunctionVariable(functionName, joined);
    }
}

void raiseMovieEvent(FormInterface& form, const std::wstring& handlerName,
                     const std::wstring& handlerArguments, const std::wstring& handlerDelimiter,
                     const std::wstring& eventType, const std::wstring& eventObject,
                     const std::vector<EventField>& fields) {
    // Each delivery reads the form's route afresh, and neither reports a result that could stop
    // the other.
    deliverToMovie(form, handlerName, handlerArguments, handlerDelimiter);
    deliverToMovie(form, std::wstring(kDispatchEventFunction),
                   buildEventString(eventType, eventObject, fields), std::wstring(kEventFieldDelimiter));
}

} // namespace vz
