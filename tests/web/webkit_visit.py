#!/usr/bin/python3
"""One first visit of ADDRESS in WebKitGTK as a user's browser makes it: a session of its own
with an HTTP cache (WebKitWebDriver's sessions have none), driven through WebKitGTK's GObject
API. Ends, with status 0, once the page's service worker is active.
Usage: webkit_visit.py ADDRESS (on an X display)"""
import sys
import tempfile

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

ACTIVE = "const kept = await navigator.serviceWorker.getRegistration(); return kept?.active?.state === 'activated';"


def main(address):
    folder = tempfile.TemporaryDirectory()
    data = WebKit2.WebsiteDataManager(base_data_directory=folder.name + "/data", base_cache_directory=folder.name + "/cache")
    view = WebKit2.WebView.new_with_context(WebKit2.WebContext.new_with_website_data_manager(data))
    window = Gtk.Window()
    window.set_default_size(1300, 1040)
    window.add(view)
    window.show_all()
    outcome = {"status": 1}

    def ask():
        view.call_async_javascript_function(ACTIVE, -1, None, None, None, None, answered)
        return False

    def answered(_, result):
        try:
            if view.call_async_javascript_function_finish(result).to_boolean():
                outcome["status"] = 0
                Gtk.main_quit()
                return
        except GLib.Error as error:
            print(f"webkit_visit.py: {error.message}", file=sys.stderr)
        GLib.timeout_add(50, ask)

    def loaded(_, event):
        if event == WebKit2.LoadEvent.FINISHED:
            ask()

    def timed_out():
        print("webkit_visit.py: the service worker did not become active in 30 s", file=sys.stderr)
        Gtk.main_quit()

    view.connect("load-changed", loaded)
    view.load_uri(address)
    GLib.timeout_add_seconds(30, timed_out)
    Gtk.main()
    folder.cleanup()
    return outcome["status"]


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
