// Calls into a movie on its two routes. The form implements its operations with these: the
// direct route hands invoke requests to the player's CallFunction, the bridge route sets the
// movie variable `pelk.__callFunction` that the bridge movie watches.
#pragma once

#include "bridge/event_string.h"

#include <string>
#include <vector>

namespace vz {

class FormInterface;

// How calls reach a form's movie: movies of version 8 and earlier through the bridge movie,
// which watches a movie variable; movies that announced themselves (`pelk.flash9ready`) directly
// through the player's CallFunction.
enum class MovieRoute { Bridge, Direct };

// The route of the form's movie (its `flash9Ready` flag).
MovieRoute movieRouteOf(const FormInterface& form);

// What the form's player offers for calls into its movie.
class MovieChannel {
public:
    virtual ~MovieChannel() = default;
    virtual bool hasPlayer() = 0;
    // CallFunction with the invoke text; the answer (at most 1023 characters) is not needed.
    virtual void callFunction(const std::wstring& invokeText) = 0;
    // SetVariable; a failure of the player is ignored by every caller here.
    virtual void setVariable(const std::wstring& name, const std::wstring& value) = 0;
};

// `callMovieFunction`: the direct route invokes the function with one <string> argument per piece
// of the argument text (cut at the delimiter, nothing escaped); the bridge route sets
// `pelk.__callFunction` to the name, "!}}v{}!" and the pieces joined with "!}}v{}!".
void callMovieFunction(MovieChannel& channel, MovieRoute route, const std::wstring& functionName,
                       const std::wstring& argumentText, const std::wstring& delimiter);

// `invokeMovieCallback`: hands a ready invoke text to the player when there is one; always true.
bool invokeMovieCallback(MovieChannel& channel, const std::wstring& invokeText);

// `setCallFunctionVariable`: `pelk.__callFunction` = name, "!}}v{}!", joined arguments.
void setCallFunctionVariable(MovieChannel& channel, const std::wstring& functionName,
                             const std::wstring& joinedArguments);

// `deliverToMovie`, the route choice of events: on the direct route every function but
// `pelk.__dispatchEvent` goes through PELKAS3EVENTCALLBACK (the form's `invokeMovieCallback`);
// everything else sets the variable (the form's `setCallFunctionVariable`).
void deliverToMovie(FormInterface& form, const std::wstring& functionName, const std::wstring& argumentText,
                    const std::wstring& delimiter);

// `raiseMovieEvent`, how every event is raised: the handler call first, then the structured event
// to `pelk.__dispatchEvent` (fields joined with the event delimiter), both through `deliverToMovie`.
void raiseMovieEvent(FormInterface& form, const std::wstring& handlerName,
                     const std::wstring& handlerArguments, const std::wstring& handlerDelimiter,
                     const std::wstring& eventType, const std::wstring& eventObject,
                     const std::vector<EventField>& fields);

} // namespace vz
