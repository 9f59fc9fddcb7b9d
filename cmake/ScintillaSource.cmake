# Where the Scintilla source is: Debian's scite source package, which scripts/setup fetches with
# apt-get source into a cache outside the repository. Sets QUELLUN_SCINTILLA_VERSION and the cache
# entry QUELLUN_SCITE_SOURCE (the unpacked package).
set(QUELLUN_SCINTILLA_VERSION 5.3.3)
if(DEFINED ENV{QUELLUN_CACHE})
  set(quellun_cache_default "$ENV{QUELLUN_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(quellun_cache_default "$ENV{XDG_CACHE_HOME}/quellun")
else()
  set(quellun_cache_default "$ENV{HOME}/.cache/quellun")
endif()
set(QUELLUN_SCITE_SOURCE "${quellun_cache_default}/scite-${QUELLUN_SCINTILLA_VERSION}"
    CACHE PATH "The unpacked source of Debian's scite package (scripts/setup fetches it)")
