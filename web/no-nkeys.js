// In the place of the client library's key signing (and its crypto library) in the page's
// watch.js: a watcher connects without credentials, so nothing signs, and the bundle is 16 KB
// smaller gzipped.
