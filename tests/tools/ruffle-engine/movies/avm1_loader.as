// Loads a movie beside it into level 1; that movie reports its own URL when it runs.
var EI = flash.external.ExternalInterface;
EI.addCallback("loadChild", null, function (name) {
    loadMovieNum(name, 1);
    return true;
});
EI.call("host.ready", _url);
stop();
