// The shared library's own translation unit. All exported functions live in
// the api layer, which is linked in whole; this file only anchors the target.
