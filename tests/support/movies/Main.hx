class Main {
    static function main() {
        var label = new flash.text.TextField();
        label.text = "Real movie";
        flash.Lib.current.addChild(label);
        if (flash.external.ExternalInterface.available) {
            flash.external.ExternalInterface.call("pelk.hasEI", "000000", "");
        }
    }
}
