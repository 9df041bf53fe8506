# Precompiled headers: the Qt, GoogleTest and standard headers that most
# sources include, parsed once instead of once per source.
#
#   corvale_precompile(<target> core|widgets)   headers of the target's own
#
# The tests share two precompiled headers through REUSE_FROM (see
# CorvaleTesting.cmake), held by two empty executables (cmake/pch/main.cpp),
# so that they are made with the tests' own flags.
# scripts/test turns them on (-DCORVALE_PCH=ON) for its cold builds; a
# developer's build folder is without them by default, which keeps checking
# that every source includes what it uses.
#
# With the standard headers precompiled, GCC 12 at -O3 inlines std::string's
# operators differently and may then warn falsely (-Warray-bounds,
# -Wstringop-overflow) where a temporary string is moved, as in
# `"text" + std::string(n, c)` or `std::string(n, c) + "text"`; such strings
# are built with append() instead.
option(CORVALE_PCH "Precompile the common Qt, GoogleTest and standard headers" OFF)

set(CORVALE_PCH_STD <algorithm> <functional> <memory> <optional> <string> <vector>)
set(CORVALE_PCH_CORE ${CORVALE_PCH_STD}
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject> <QPointer>
  <QRegularExpression> <QSet> <QString> <QStringList> <QTemporaryDir> <QTimer> <QVariant>)
set(CORVALE_PCH_WIDGETS ${CORVALE_PCH_CORE}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView> <QKeyEvent>
  <QLabel> <QLineEdit> <QListWidget> <QMenu> <QPainter> <QPushButton> <QTabWidget> <QToolBar>
  <QTreeView> <QVBoxLayout> <QWidget>)

# ccache hashes a source that uses a precompiled header through its
# preprocessed text, which with -fpch-preprocess names the header
# (scripts/build sets the matching CCACHE_SLOPPINESS).
set(CORVALE_PCH_OPTIONS "")
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(CORVALE_PCH_OPTIONS -fpch-preprocess)
endif()
# A precompiled header serves only sources compiled with the same code model:
# the executables that make or share one compile position-independent code as
# the libraries do (the Qt targets ask for it anyway).
set(CORVALE_PCH_EXECUTABLE_OPTIONS -fPIC ${CORVALE_PCH_OPTIONS})

function(corvale_precompile target kind)
  if(NOT CORVALE_PCH)
    return()
  endif()
  string(TOUPPER "${kind}" kind)
  target_precompile_headers(${target} PRIVATE ${CORVALE_PCH_${kind}})
  target_compile_options(${target} PRIVATE ${CORVALE_PCH_OPTIONS})
endfunction()

# An executable that uses the precompiled header of another one.
function(corvale_reuse_precompiled target from)
  if(NOT CORVALE_PCH)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${from})
  target_compile_options(${target} PRIVATE ${CORVALE_PCH_EXECUTABLE_OPTIONS})
endfunction()
