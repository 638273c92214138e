// Loads a movie beside it into level 1, or in its own place into level 0 (as a loader movie
// hands over to the movie it loads); that movie reports its own URL when it runs.
var EI = flash.external.ExternalInterface;
EI.addCallback("loadChild", null, function (name) {
    loadMovieNum(name, 1);
    return true;
});
EI.addCallback("replaceWithChild", null, function (name) {
    _global.shared = {v: "loader"}; // outlives the timeline that made it
    loadMovieNum(name, 0);
    return true;
});
EI.call("host.ready", _url);
stop();
