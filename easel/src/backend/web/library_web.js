// What the web backend (web.cpp) asks of the page. These run on the page's main thread: the
// program and the window thread are workers, which have no screen and no document.
mergeInto(LibraryManager.library, {
  easel_js_screen__proxy: 'sync',
  easel_js_screen__sig: 'ii',
  easel_js_screen: function(axis) {
    var s = typeof screen === 'object' ? screen : {width: 0, height: 0};
    var ratio = typeof devicePixelRatio === 'number' ? devicePixelRatio : 1;
    return ((axis ? s.height : s.width) * ratio) | 0;
  },
  easel_js_window__proxy: 'sync',
  easel_js_window__sig: 'viii',
  easel_js_window: function(title, width, height) {
    if (Module['easelWindow']) Module['easelWindow'](UTF8ToString(title), width, height);
  },
});
