// The station's own notifications, posted as Qt events. They keep the message numbers the
// station has always used (the platform's first user message 0x400 onwards); all of them lie in
// Qt's user range of event types.
#pragma once

#include <QEvent>

inline constexpr QEvent::Type WM_OPEN_CMDLINE = QEvent::Type(0x40C); // the main window, by itself
inline constexpr QEvent::Type WM_ADD_EVENT = QEvent::Type(0x413);    // the event view: one event
inline constexpr QEvent::Type WM_LANG_CHANGED = QEvent::Type(0x41D); // every window, after a switch

static_assert(WM_OPEN_CMDLINE >= QEvent::User && WM_LANG_CHANGED <= QEvent::MaxUser);
