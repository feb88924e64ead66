/*
 * Shows an HTML entry in an editable Qt WebEngine page and drives it by scripts that run in a
 * script world of their own, apart from the page's markup. Commands go down as script text through
 * Run, while changes, caret moves and pasted pictures come back over a web channel to the bridge
 * object, which passes them to the handlers set on the view. Loading a page takes time, so one
 * spare page is built ahead; the constructor takes it, fills it and asks for the next. No script
 * may run before the page has reported ready, so calls that need the page first wait for that in a
 * nested event loop, up to a time limit. The page belongs to the widget and the bridge to the
 * page, so deleting the widget ends all three.
 */
#include "companion/PvLkHTMLEditor/PvLkHTMLEditView.h"

#include "companion/PvLkHTMLEditor/PvLkWebSupport.h"
#include "core/PvLkContextLabel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

using pvhtml::JsonString;

// The longest wait, 20 seconds, for a page to get ready or a search to answer. After it the
// waiting call gives up and reports failure instead of holding its caller forever.
constexpr int kReadyWaitMs = 20000;

// The program's own pages: pictures from local files, nothing kept on disk, no plug-ins or windows, and
// no script of the shown markup (the program works from its own script world).
QWebEngineProfile* EditorProfile()
{
    // Shared by every EditPage. The pointer turns null if the profile is destroyed, and the next
    // call then builds a new one instead of returning a dead object.
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = pvhtml::NewPrivateProfile();
        QWebEngineSettings* s = profile->settings();
        // Takes effect together with the file base address given to setHtml in BuildPage, which
        // makes the page count as local content.
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        // Switches off scripts of the main world only. Scripts sent to ApplicationWorld still run,
        // so each runJavaScript call here has to name that world.
        s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    }
    return profile;
}

// A font name goes into the page's style sheet: nothing that could end the rule or the element.
QString SafeFontName(const QString& name)
{
    // Expects a single family name: "Times New Roman" passes unchanged, while quotes, commas,
    // semicolons and brackets are dropped, so "Arial;}" becomes "Arial". An empty result clears
    // the style when assigned, and the page's default font applies.
    QString out;
    for (const QChar c : name)
        if (c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_')
            out += c;
    return out;
}

// The page's editing helpers beyond the browser's own commands, in the program's script world.
QString EditingHelpers()
{
    // Spliced into the body of pveditReady in BuildPage, so window.pvedit exists when these run.
    // The style functions share one trick: pvMark applies the made-up font name pvmark, then finds
    // the font elements the browser split off and puts their content in spans to style. pvStepSize
    // reads pixels and writes points: 16px is 12pt, a delta of 2 gives 14pt, held within 1 to 101.
    // pvGrid repeats a spanning cell in each slot it covers, so pvTable can tell that a new row
    // cuts through a cell and raises its rowSpan instead of adding a cell there.
    return QStringLiteral(R"JS(
window.pvUnwrap = function(e) { while (e.firstChild) e.parentNode.insertBefore(e.firstChild, e); e.remove(); };
// The selected text in spans of its own (the browser splits what it must); empty without a selection.
window.pvMark = function() {
  var s = getSelection(); if (!s.rangeCount || s.isCollapsed) return [];
  document.execCommand('styleWithCSS', false, false);
  document.execCommand('fontName', false, 'pvmark');
  var out = [];
  document.querySelectorAll('font[face="pvmark"]').forEach(function(f) {
    var span = document.createElement('span');
    while (f.firstChild) span.appendChild(f.firstChild);
    f.appendChild(span); f.removeAttribute('face');
    if (!f.attributes.length) window.pvUnwrap(f);
    out.push(span); });
  if (out.length) { var r = document.createRange(); r.setStartBefore(out[0]); r.setEndAfter(out[out.length - 1]);
    s.removeAllRanges(); s.addRange(r); }
  return out; };
window.pvStyleSelection = function(apply) {
  var spans = window.pvMark();
  spans.forEach(function(sp) { apply(sp); if (!sp.attributes.length) window.pvUnwrap(sp); });
  return String(spans.length); };
window.pvClearInside = function(sp, property) {
  sp.querySelectorAll('[style]').forEach(function(e) { e.style[property] = ''; if (!e.getAttribute('style')) e.removeAttribute('style'); }); };
window.pvSetSize = function(pt) { return window.pvStyleSelection(function(sp) {
  window.pvClearInside(sp, 'fontSize'); sp.querySelectorAll('font[size]').forEach(function(e) { e.removeAttribute('size'); });
  sp.style.fontSize = pt + 'pt'; }); };
window.pvStepSize = function(delta) { return window.pvStyleSelection(function(sp) {
  var old = Math.round(parseFloat(getComputedStyle(sp.parentElement).fontSize) * 0.75);
  sp.style.fontSize = Math.max(1, Math.min(101, old + delta)) + 'pt'; }); };
window.pvSetFont = function(family, pt) { return window.pvStyleSelection(function(sp) {
  window.pvClearInside(sp, 'fontFamily'); window.pvClearInside(sp, 'fontSize');
  sp.style.fontFamily = family; sp.style.fontSize = pt + 'pt'; }); };
window.pvCaps = function(on) { return window.pvStyleSelection(function(sp) {
  window.pvClearInside(sp, 'textTransform');
  if (on) sp.style.textTransform = 'uppercase';
  else if (getComputedStyle(sp.parentElement).textTransform == 'uppercase') sp.style.textTransform = 'none'; }); };
// The paragraphs the selection touches; text straight in the body becomes a paragraph first.
window.pvBlocks = function() {
  var s = getSelection(); if (!s.rangeCount) return [];
  var r = s.getRangeAt(0), sel = 'p,div,h1,h2,h3,h4,h5,h6,li,blockquote,pre,td,th';
  var blockOf = function(n) { var e = n.nodeType == 1 ? n : n.parentElement; var b = e && e.closest(sel);
    return b && b != document.body && document.body.contains(b) && !b.hasAttribute('data-pvreadmore') ? b : null; };
  if (!blockOf(r.startContainer)) { document.execCommand('formatBlock', false, 'p'); r = s.getRangeAt(0); }
  var out = [], add = function(b) { if (b && out.indexOf(b) < 0) out.push(b); };
  add(blockOf(r.startContainer));
  var w = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (w.nextNode()) if (r.intersectsNode(w.currentNode)) add(blockOf(w.currentNode));
  return out; };
window.pvStyleBlocks = function(values) {
  var blocks = window.pvBlocks();
  blocks.forEach(function(b) { for (var k in values) b.style[k] = values[k]; if (!b.getAttribute('style')) b.removeAttribute('style'); });
  return String(blocks.length); };
window.pvBlockState = function() {
  var b = window.pvBlocks()[0]; if (!b) return '{}'; var cs = getComputedStyle(b);
  return JSON.stringify({align: cs.textAlign, left: parseFloat(cs.marginLeft) || 0, right: parseFloat(cs.marginRight) || 0,
    indent: parseFloat(cs.textIndent) || 0, top: parseFloat(cs.marginTop) || 0, bottom: parseFloat(cs.marginBottom) || 0,
    ruled: b.style.borderBottomStyle == 'solid' }); };
window.pvCaretTo = function(where) {
  var s = getSelection(), r = document.createRange();
  if (where == 'after' && s.rangeCount) { r = s.getRangeAt(0).cloneRange(); r.collapse(false); }
  else { r.selectNodeContents(document.body); r.collapse(where == 'start'); }
  s.removeAllRanges(); s.addRange(r); return 'ok'; };
// Tables: a grid of the cells by row and column, spans repeated.
window.pvGrid = function(table) {
  var grid = [], rows = table.rows;
  for (var r = 0; r < rows.length; ++r) { grid[r] = grid[r] || []; var c = 0;
    for (var k = 0; k < rows[r].cells.length; ++k) { var cell = rows[r].cells[k];
      while (grid[r][c]) ++c;
      for (var dr = 0; dr < cell.rowSpan && r + dr < rows.length; ++dr) for (var dc = 0; dc < cell.colSpan; ++dc) {
        grid[r + dr] = grid[r + dr] || []; grid[r + dr][c + dc] = cell; }
      c += cell.colSpan; } }
  return grid; };
window.pvWidth = function(grid) { var w = 0; grid.forEach(function(row) { w = Math.max(w, row.length); }); return w; };
window.pvStart = function(grid, cell) {
  for (var r = 0; r < grid.length; ++r) for (var c = 0; c < grid[r].length; ++c) if (grid[r][c] == cell) return {row: r, col: c};
  return null; };
// The table at the selection and the block of cells from its first to its last selected cell.
window.pvCells = function() {
  var s = getSelection(); if (!s.rangeCount) return null; var r = s.getRangeAt(0);
  var cellOf = function(n) { var e = n.nodeType == 1 ? n : n.parentElement; return e ? e.closest('td,th') : null; };
  var a = cellOf(r.startContainer), b = cellOf(r.endContainer) || a;
  if (!a || !document.body.contains(a)) return null;
  var table = a.closest('table'); if (b.closest('table') != table) b = a;
  var g = window.pvGrid(table), p = window.pvStart(g, a), q = window.pvStart(g, b);
  return {table: table, grid: g, cell: a, top: Math.min(p.row, q.row), left: Math.min(p.col, q.col),
    bottom: Math.max(p.row + a.rowSpan - 1, q.row + b.rowSpan - 1), right: Math.max(p.col + a.colSpan - 1, q.col + b.colSpan - 1)}; };
window.pvNewCell = function() { var c = document.createElement('td'); c.innerHTML = '<br>'; return c; };
// The first cell of the row that starts at column col or later, to insert before (null: the row's end).
window.pvCellFrom = function(grid, row, tr, col) {
  for (var k = 0; k < tr.cells.length; ++k) { var p = window.pvStart(grid, tr.cells[k]); if (p.col >= col) return tr.cells[k]; }
  return null; };
window.pvTable = function(op) {
  var t = window.pvCells(); if (!t) return 'none';
  var g = t.grid, rows = t.table.rows, width = window.pvWidth(g), grown = [];
  var grow = function(cell, prop) { if (grown.indexOf(cell) < 0) { cell[prop] += 1; grown.push(cell); } };
  if (op == 'rowAbove' || op == 'rowBelow') {
    var at = op == 'rowAbove' ? t.top : t.bottom + 1, tr = document.createElement('tr');
    for (var c = 0; c < width; ++c) {
      var here = g[at] && g[at][c], prev = g[at - 1] && g[at - 1][c];
      if (here && here == prev) { grow(here, 'rowSpan'); continue; }
      tr.appendChild(window.pvNewCell()); }
    var ref = rows[Math.min(at, rows.length - 1)];
    if (at < rows.length) ref.parentNode.insertBefore(tr, ref); else ref.parentNode.insertBefore(tr, ref.nextSibling);
    return 'ok'; }
  if (op == 'colLeft' || op == 'colRight') {
    var at = op == 'colLeft' ? t.left : t.right + 1;
    for (var r = 0; r < rows.length; ++r) {
      var here = g[r][at], prev = g[r][at - 1];
      if (here && here == prev) { grow(here, 'colSpan'); continue; }
      if (here && window.pvStart(g, here).row != r) continue; // a cell from a row above spans this one
      rows[r].insertBefore(window.pvNewCell(), window.pvCellFrom(g, r, rows[r], at)); }
    return 'ok'; }
  var removeTable = function() { var p = document.createElement('p'); p.innerHTML = '<br>'; t.table.replaceWith(p);
    var q = document.createRange(); q.setStart(p, 0); getSelection().removeAllRanges(); getSelection().addRange(q); return 'ok'; };
  if (op == 'deleteRows') {
    if (t.top == 0 && t.bottom >= rows.length - 1) return removeTable();
    var seen = [];
    for (var r = t.top; r <= t.bottom; ++r) for (var c = 0; c < g[r].length; ++c) { var cell = g[r][c];
      if (!cell || seen.indexOf(cell) >= 0) continue; seen.push(cell);
      var p = window.pvStart(g, cell), end = p.row + cell.rowSpan - 1;
      var overlap = Math.min(end, t.bottom) - Math.max(p.row, t.top) + 1;
      if (overlap >= cell.rowSpan) continue;
      cell.rowSpan -= overlap;
      if (p.row >= t.top) rows[t.bottom + 1].insertBefore(cell, window.pvCellFrom(g, t.bottom + 1, rows[t.bottom + 1], p.col)); }
    for (var r = t.bottom; r >= t.top; --r) rows[r].remove();
    return 'ok'; }
  if (op == 'deleteColumns') {
    if (t.left == 0 && t.right >= width - 1) return removeTable();
    var seen = [];
    for (var r = 0; r < g.length; ++r) for (var c = t.left; c <= t.right; ++c) { var cell = g[r][c];
      if (!cell || seen.indexOf(cell) >= 0) continue; seen.push(cell);
      var p = window.pvStart(g, cell), end = p.col + cell.colSpan - 1;
      var overlap = Math.min(end, t.right) - Math.max(p.col, t.left) + 1;
      if (overlap >= cell.colSpan) cell.remove(); else cell.colSpan -= overlap; }
    return 'ok'; }
  if (op == 'merge') {
    var first = g[t.top][t.left], seen = [];
    for (var r = t.top; r <= t.bottom; ++r) for (var c = t.left; c <= t.right; ++c) { var cell = g[r][c];
      if (!cell || seen.indexOf(cell) >= 0) continue; seen.push(cell);
      var p = window.pvStart(g, cell);
      if (p.row < t.top || p.col < t.left || p.row + cell.rowSpan - 1 > t.bottom || p.col + cell.colSpan - 1 > t.right) return 'uneven'; }
    if (seen.length < 2) return 'one';
    seen.forEach(function(cell) { if (cell == first) return;
      if (cell.textContent.trim() || cell.querySelector('img,iframe,table')) {
        if (first.textContent.trim() || first.querySelector('img,iframe,table')) first.appendChild(document.createElement('br'));
        while (cell.firstChild) first.appendChild(cell.firstChild); }
      cell.remove(); });
    first.colSpan = t.right - t.left + 1; first.rowSpan = t.bottom - t.top + 1;
    return 'ok'; }
  if (op == 'split') {
    var cell = t.cell, p = window.pvStart(g, cell);
    if (cell.rowSpan < 2 && cell.colSpan < 2) return 'one';
    for (var dr = 0; dr < cell.rowSpan && p.row + dr < rows.length; ++dr) {
      var tr = rows[p.row + dr], count = cell.colSpan - (dr == 0 ? 1 : 0);
      var ref = dr == 0 ? cell.nextSibling : window.pvCellFrom(g, p.row + dr, tr, p.col);
      for (var k = 0; k < count; ++k) tr.insertBefore(window.pvNewCell(), ref); }
    cell.rowSpan = 1; cell.colSpan = 1;
    return 'ok'; }
  return 'unknown'; };
window.pvTableState = function() {
  var t = window.pvCells(); if (!t) return '';
  return t.cell.style.verticalAlign || t.cell.getAttribute('valign') || 'none'; };
// Markup from outside as the entry may hold it: no scripts, event handlers, script addresses, forms or
// foreign style sheets and classes; inline styles keep only plain character and paragraph formats; frames
// only from web addresses. The program's own data attributes stay.
window.pvClean = function(html) {
  var doc = new DOMParser().parseFromString(html, 'text/html');
  doc.querySelectorAll('script,style,link,meta,title,base,noscript,template,object,embed,applet,form,input,button,'
    + 'select,textarea,frame,frameset,svg,math').forEach(function(e) { e.remove(); });
  var keep = ['font-weight', 'font-style', 'text-decoration', 'text-decoration-line', 'color', 'background-color',
    'text-align', 'vertical-align'];
  var urls = ['href', 'src', 'action', 'formaction', 'xlink:href', 'data', 'poster', 'srcset', 'background', 'cite', 'longdesc'];
  doc.body.querySelectorAll('*').forEach(function(e) {
    Array.prototype.slice.call(e.attributes).forEach(function(a) {
      var n = a.name.toLowerCase(), v = a.value.replace(/[\u0000-\u0020]/g, '').toLowerCase();
      if (n.indexOf('on') == 0 || n == 'class' || n == 'contenteditable' && !e.hasAttribute('data-pvreadmore'))
        e.removeAttribute(a.name);
      else if (urls.indexOf(n) >= 0 && (/^(javascript|vbscript|livescript):/.test(v)
               || /^data:/.test(v) && !(e.nodeName == 'IMG' && /^data:image\/(png|gif|jpeg|webp);/.test(v))))
        e.removeAttribute(a.name);
      else if (n == 'style') {
        var out = [];
        for (var i = 0; i < e.style.length; ++i) { var p = e.style[i];
          if (keep.indexOf(p) >= 0) out.push(p + ': ' + e.style.getPropertyValue(p)); }
        if (out.length) e.setAttribute('style', out.join('; ')); else e.removeAttribute('style');
      } });
    if (e.nodeName == 'IFRAME' && !/^https?:\/\//i.test(e.getAttribute('src') || '')) e.remove(); });
  return doc.body.innerHTML; };
// The web address of a picture that comes alone (a picture dragged or copied from a web page); empty
// for anything else. The program fetches it, so the entry never depends on the outside page.
window.pvWebPicture = function(html, uris) {
  var web = function(a) { return /^https?:\/\/[^\s]+$/i.test(a || '') ? a : ''; };
  if (html) {
    var doc = new DOMParser().parseFromString(html, 'text/html'), imgs = doc.body.querySelectorAll('img');
    if (imgs.length != 1 || doc.body.textContent.trim() || doc.body.querySelector('iframe,table,video,audio')) return '';
    return web(imgs[0].getAttribute('src'));
  }
  var lines = (uris || '').split(/\r?\n/).filter(function(l) { return l && l[0] != '#'; });
  return lines.length == 1 && /\.(png|jpe?g|gif|bmp|webp)([?#].*)?$/i.test(lines[0]) ? web(lines[0]) : ''; };
document.addEventListener('paste', function(e) {
  var html = e.clipboardData ? e.clipboardData.getData('text/html') : '';
  var address = e.clipboardData ? window.pvWebPicture(html, html ? '' : e.clipboardData.getData('text/uri-list')) : '';
  if (address) { e.preventDefault(); window.pvedit.pictureAddress(address); return; }
  // A picture alone (a screen shot, say) is offered to the program, which takes it from the clipboard.
  if (!html && e.clipboardData && Array.prototype.some.call(e.clipboardData.items, function(i) {
        return i.kind == 'file' && i.type.indexOf('image/') == 0; })) {
    e.preventDefault(); window.pvedit.picturePasted(); return; }
  if (!html) return;
  e.preventDefault();
  document.execCommand('insertHTML', false, window.pvClean(html)); }, true);
// Drags from outside bring markup too; the page's own drags move its own content as they are.
document.addEventListener('dragstart', function() { window.pvDragging = true; }, true);
document.addEventListener('dragend', function() { window.pvDragging = false; }, true);
document.addEventListener('drop', function(e) {
  if (window.pvDragging || !e.dataTransfer) return;
  var html = e.dataTransfer.getData('text/html');
  var address = window.pvWebPicture(html, html ? '' : e.dataTransfer.getData('text/uri-list'));
  if (!html && !address) return;
  e.preventDefault();
  var r = document.caretRangeFromPoint(e.clientX, e.clientY);
  if (r) { getSelection().removeAllRanges(); getSelection().addRange(r); }
  if (address) { window.pvedit.pictureAddress(address); return; }
  document.execCommand('insertHTML', false, window.pvClean(html)); }, true);
// What lies at a point of the view, for its context menu: picture tag, table, text or nothing.
window.pvItemAt = function(x, y) {
  var s = getSelection(), e = document.elementFromPoint(x, y), at = document.caretRangeFromPoint(x, y);
  var inside = s.rangeCount && !s.isCollapsed && at && s.getRangeAt(0).isPointInRange(at.startContainer, at.startOffset);
  if (inside && s.getRangeAt(0).cloneContents().querySelector('img,table,iframe')) return JSON.stringify({kind: 'items'});
  // A click outside the selection puts the caret there, as the browser's own menu does.
  if (!inside && at) { s.removeAllRanges(); s.addRange(at); }
  if (!e || !document.body.contains(e) || e == document.body) return JSON.stringify({kind: 'none'});
  if (e.nodeName == 'IMG') {
    var r = document.createRange(); r.selectNode(e); s.removeAllRanges(); s.addRange(r);
    return JSON.stringify({kind: 'picture', tag: e.getAttribute('data-pvtag') || ''}); }
  if (e.closest('td,th')) return JSON.stringify({kind: 'table'});
  return JSON.stringify({kind: e.textContent.trim() ? 'text' : 'none'}); };
window.pvSelectionHtml = function() {
  var s = getSelection(); if (!s.rangeCount || s.isCollapsed) return '';
  var div = document.createElement('div'); div.appendChild(s.getRangeAt(0).cloneContents()); return div.innerHTML; };
)JS");
}

// The view of the editing page: files dropped on it and its context menu go to the program first.
class EditWidget final : public QWebEngineView {
public:
    // Qt sends drag and drop events only to widgets that accept drops, and the overrides below
    // depend on getting them.
    explicit EditWidget(QWidget* parent) : QWebEngineView(parent) { setAcceptDrops(true); }
    // Returns true when the program has shown its own menu; false, or no handler at all, leaves
    // the click to the engine.
    std::function<bool(const QPoint&)> onContextMenu;
    // Gets the drop point and the local paths. Its mere presence makes drags of local files be
    // accepted, and the event ends the same way whatever it returns or does to the list.
    std::function<bool(const QPoint&, QStringList&)> onFiles;

protected:
    // The engine's own surface is a child that may take these events first.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        // The test for a widget comes first because the cast below relies on it. Events of this
        // view itself are left to event().
        if (watched != this && watched->isWidgetType()
            && (t == QEvent::ContextMenu || t == QEvent::DragEnter || t == QEvent::DragMove || t == QEvent::Drop)) {
            auto* child = static_cast<QWidget*>(watched);
            if (t == QEvent::ContextMenu) {
                auto* menu = static_cast<QContextMenuEvent*>(event);
                // The child reports the click in its own coordinates, while handlers expect those
                // of the view: (10, 20) in a child placed at (5, 5) becomes (15, 25). A true
                // result keeps the event from the child; false lets it through.
                return onContextMenu && onContextMenu(child->mapTo(this, menu->pos()));
            }
            // Enter and move events derive from QDropEvent, so one cast serves all three types. A
            // drag without local files, such as markup from a browser, goes on to the engine and
            // ends in the page's own drop listener.
            if (onFiles && !LocalFiles(static_cast<QDropEvent*>(event)->mimeData()).isEmpty()) {
                if (t == QEvent::Drop)
                    dropEvent(static_cast<QDropEvent*>(event));
                else
                    static_cast<QDropEvent*>(event)->acceptProposedAction();
                // Stops the event here; otherwise the engine's surface would handle the same drag
                // or drop a second time.
                return true;
            }
        }
        return QWebEngineView::eventFilter(watched, event);
    }
    // The web view takes these events before its handlers; ours see them first.
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // The engine creates its surface later than this view, so the filter is installed when
            // the child appears. At this moment the child may be only partly constructed, so
            // nothing beyond isWidgetType is asked of it. Installing the filter again on the same
            // child does not make it run twice.
            if (auto* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
                child->installEventFilter(this);
            break;
        case QEvent::ContextMenu: {
            auto* menu = static_cast<QContextMenuEvent*>(event);
            // Accepting the event keeps it from travelling on to the parent widget, which might
            // open a second menu.
            if (onContextMenu && onContextMenu(menu->pos())) {
                menu->accept();
                return true;
            }
            break;
        }
        case QEvent::DragEnter: dragEnterEvent(static_cast<QDragEnterEvent*>(event)); return true;
        case QEvent::DragMove: dragMoveEvent(static_cast<QDragMoveEvent*>(event)); return true;
        case QEvent::Drop: dropEvent(static_cast<QDropEvent*>(event)); return true;
        default: break;
        }
        return QWebEngineView::event(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (onContextMenu && onContextMenu(event->pos()))
            return;
        QWebEngineView::contextMenuEvent(event);
    }
    static QStringList LocalFiles(const QMimeData* data)
    {
        QStringList files;
        if (data && data->hasUrls())
            for (const QUrl& url : data->urls())
                if (url.isLocalFile())
                    files << url.toLocalFile();
        return files;
    }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Without acceptance at this first event Qt would send neither the moves nor the drop.
        if (onFiles && !LocalFiles(event->mimeData()).isEmpty()) {
            event->acceptProposedAction();
            return;
        }
        QWebEngineView::dragEnterEvent(event);
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        // Makes the same decision as dragEnterEvent. The two must agree, or a drag accepted on
        // entry would be refused while it moves over the view.
        if (onFiles && !LocalFiles(event->mimeData()).isEmpty()) {
            event->acceptProposedAction();
            return;
        }
        QWebEngineView::dragMoveEvent(event);
    }
    // Files the program takes are inserted by it; a drop of files it leaves does nothing (the page would
    // only show the file's address).
    void dropEvent(QDropEvent* event) override
    {
        // A copy that is not const, since the handler takes the list by reference.
        QStringList files = LocalFiles(event->mimeData());
        if (onFiles && !files.isEmpty()) {
            onFiles(event->position().toPoint(), files);
            event->acceptProposedAction();
            return;
        }
        QWebEngineView::dropEvent(event);
    }
};

// A page that stays on its one document: the overrides filter navigation, refuse new windows and
// silence the console.
class EditPage final : public QWebEnginePage {
public:
    // Creates the shared profile on first use. WebEngine requires a profile to outlive its pages,
    // which is why PrepareSpare arranges for the spare page to be deleted early.
    explicit EditPage(QObject* parent) : QWebEnginePage(EditorProfile(), parent) {}

protected:
    // The editing page never goes anywhere: links open in the desktop's browser when followed.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Frames inside the entry, such as embedded videos, may load from the web; a frame
        // pointing to a file or another scheme is refused.
        if (!isMainFrame)
            return url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
        if (type == NavigationTypeLinkClicked) {
            // The address is passed on percent-encoded, so spaces and special characters reach the
            // other program in a valid form. Returning false then leaves the entry on screen.
            pv::openOutsideLink(url.toString(QUrl::FullyEncoded));
            return false;
        }
        // The program's own load through setHtml has to pass here, or the page would stay blank.
        // Reloads, moves through the history, form submissions and redirects of the main frame are
        // turned down.
        return type == NavigationTypeTyped || type == NavigationTypeOther;
    }
    // Null refuses the request, so a link or command that asks for a new window opens none.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

} // namespace

// The page's end of the channel.
class TPvLkHTMLEditBridge final : public QObject {
    Q_OBJECT
public:
    // Called for batches of DOM changes seen by the page's MutationObserver, so one edit with many
    // node changes need not give many calls. Content set through pvSetContent is not reported.
    // Like the other handlers it may be empty; each slot checks first.
    std::function<void()> onChanged;
    // Gets the JSON text built by pvCaretState, after each selection change in the page and when
    // ReportCaret asks for it.
    std::function<void(const QString&)> onCaret;
    // Called when a picture without HTML is pasted. The page has already cancelled the browser's
    // own paste, so nothing is inserted unless the handler does it.
    std::function<void()> onPicture;
    // Gets the http or https address of a picture that was pasted or dropped alone. On a drop the
    // page has already moved the caret to the drop point when one could be found there.
    std::function<void(const QString&)> onPictureAddress;
    // Set only when a view takes a page that is still loading; it then carries that view's first
    // fill.
    std::function<void()> onReady;
    // Turns true once, in pageReady, and is not reset afterwards. The constructor and WaitReady
    // decide by it whether scripts can run yet.
    bool ready = false;

public slots:
    // The page calls these slots by name over the channel, so renaming one or changing its
    // parameters means changing the scripts too.
    void pageReady()
    {
        if (onReady)
            onReady();
        // Set after onReady has run, so that the fill is already on its way when a caller waiting
        // in WaitReady wakes up and sends its own script. The other way round, that script could
        // meet an empty page.
        ready = true;
    }
    void contentChanged()
    {
        if (onChanged)
            onChanged();
    }
    void caretMoved(const QString& state)
    {
        if (onCaret)
            onCaret(state);
    }
    void picturePasted()
    {
        if (onPicture)
            onPicture();
    }
    void pictureAddress(const QString& url)
    {
        if (onPictureAddress)
            onPictureAddress(url);
    }
};

// All three are guarded pointers because the host widget owns the view and may delete it before
// this object goes. The page is a child of the view and the bridge a child of the page, so they
// turn null together.
struct TPvLkHTMLEditView::Impl {
    QPointer<EditWidget> view;
    QPointer<EditPage> page;
    QPointer<TPvLkHTMLEditBridge> bridge;
};

namespace {

// An editing page loaded ahead, with its channel up, so that the next editing view only shows it.
struct PageParts {
    // Has no parent until a view takes it over, so whoever holds the parts must hand the page on
    // or delete it; the bridge goes with it.
    QPointer<EditPage> page;
    QPointer<TPvLkHTMLEditBridge> bridge;
};

// The one spare slot, used from the main thread. A null page means there is none; a page that is
// set may still be loading, which the bridge's ready flag tells.
PageParts& Spare()
{
    static PageParts spare;
    return spare;
}

// Returns while the page is still loading; the end of loading is reported through pageReady. The
// channel and the script have to be in place before setHtml, since they serve the document that
// this call loads.
PageParts BuildPage()
{
    PageParts parts;
    parts.page = new EditPage(nullptr);
    parts.bridge = new TPvLkHTMLEditBridge;
    // Ties the bridge's life to the page, as the parent given to the channel below does for the
    // channel.
    parts.bridge->setParent(parts.page);
    auto* channel = new QWebChannel(parts.page);
    // The same name is passed to ChannelClientScript and used as window.pvedit in the scripts, so
    // the places must change together.
    channel->registerObject(QStringLiteral("pvedit"), parts.bridge);
    // Opens the channel in the script world where the helpers run. With another world here the
    // scripts could not reach the bridge.
    parts.page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("pvedit"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // The script observes document.body, so it must not run before the body exists.
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    // Frames embedded in an entry get neither the helpers nor a way to the bridge.
    script.setRunsOnSubFrames(false);
    script.setSourceCode(
        QStringLiteral("window.pveditReady = function() {"
                       "  var observer = new MutationObserver(function() { window.pvedit.contentChanged(); });"
                       "  var watch = function() { observer.observe(document.body,"
                       "    {subtree: true, childList: true, characterData: true, attributes: true}); };"
                       "  window.pvSetContent = function(html) { observer.disconnect(); document.body.innerHTML = html;"
                       "    observer.takeRecords(); watch(); };"
                       "  window.pvCaretState = function() {"
                       "    var s = getSelection(), r = s.rangeCount ? s.getRangeAt(0) : null;"
                       "    var n = r ? r.startContainer : document.body, el = n.nodeType == 1 ? n : n.parentElement;"
                       "    if (!el || !document.body.contains(el)) el = document.body;"
                       "    var top = el; while (top.parentNode && top.parentNode != document.body && top != document.body) top = top.parentNode;"
                       "    var st = {line: 1, column: 1};"
                       "    if (top != document.body) {"
                       "      for (var c = document.body.firstChild; c && c != top; c = c.nextSibling)"
                       "        if (c.nodeType != 3 || c.data.trim()) ++st.line;"
                       "      var q = document.createRange(); q.setStart(top, 0);"
                       "      if (r) { q.setEnd(r.startContainer, r.startOffset); st.column = q.toString().length + 1; } }"
                       "    var li = el.closest('li'); st.list = li ? (li.parentElement.nodeName == 'OL' ? 2 : 1) : 0;"
                       "    st.listNo = li ? Array.prototype.indexOf.call(document.querySelectorAll('ol,ul'), li.parentElement) : -1;"
                       "    var cs = getComputedStyle(el); st.align = cs.textAlign; st.font = cs.fontFamily;"
                       "    st.size = Math.round(parseFloat(cs.fontSize) * 0.75); st.color = cs.color;"
                       "    ['bold','italic','underline','strikeThrough','superscript','subscript'].forEach(function(c) {"
                       "      st[c] = document.queryCommandState(c); });"
                       "    st.selected = r ? !r.collapsed : false; st.table = !!el.closest('td,th');"
                       "    var one = r && r.startContainer == r.endContainer && r.endOffset - r.startOffset == 1"
                       "      ? r.startContainer.childNodes[r.startOffset] : null;"
                       "    st.picture = one && one.nodeName == 'IMG' ? (one.getAttribute('data-pvtag') || '') : null;"
                       "    return JSON.stringify(st); };"
                       "  window.pvReportCaret = function() { window.pvedit.caretMoved(window.pvCaretState()); };")
        + EditingHelpers() +
                       QStringLiteral(
                       "  document.addEventListener('selectionchange', window.pvReportCaret);"
                       "  watch(); window.pvedit.pageReady(); };\n")
        + pvhtml::ChannelClientScript(QStringLiteral("pvedit")));
    // Has to come before setHtml: scripts in the collection are injected into documents loaded
    // after they were added.
    parts.page->scripts().insert(script);
    // The page's own markup never carries the entry: that arrives through the program's script (no size
    // limit, and a page loaded ahead serves any entry). The font is set with it.
    parts.page->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
                                       "body{margin:8px;word-wrap:break-word;min-height:90vh;outline:none}"
                                       // A page without a shown view has no width: laid out there (it is
                                       // filled before it shows), a long entry would break at every
                                       // character and hold the renderer for half a minute.
                                       "@media (max-width:0){body{width:600px}}"
                                       "div[data-pvreadmore]{border-top:2px dashed #888;height:0;margin:10px 0}"
                                       "div[style*=\"page-break-before\"]{border-top:1px dotted #888;height:0;margin:10px 0}"
                                       "img{max-width:100%}</style></head><body contenteditable=\"true\"></body></html>"),
                        // A file base lets the entry's pictures show from their local files.
                        QUrl(QStringLiteral("file:///")));
    return parts;
}

// Loads the next spare page once what runs now is done (main thread); the last one goes with the program.
void PrepareSpare()
{
    // Keeps the clean-up below from being registered again with each new view.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // Before the profiles go, also when the application ends without its event loop.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete Spare().page.data(); });
        // Covers the exit that never emits aboutToQuit. If both run, the guarded pointer is null
        // by the second time, and deleting null does nothing.
        qAddPostRoutine([] { delete Spare().page.data(); });
    }
    // The slot is checked when the timer fires, not when it is set: two views opened in a row
    // queue two timers, and the second finds the page built by the first and leaves it alone.
    QTimer::singleShot(0, qApp, [] {
        if (!Spare().page)
            Spare() = BuildPage();
    });
}

} // namespace

TPvLkHTMLEditView::TPvLkHTMLEditView(QWidget* host, const QString& content, const QString& fontName, int fontSize,
                                     std::function<void()> onChanged)
    : d(std::make_unique<Impl>())
{
    // The exchange empties the slot, so two views can never get the same page. The spare serves
    // even while it is still loading; without one, the page is built now and the entry shows
    // later.
    PageParts parts = Spare().page && Spare().bridge ? std::exchange(Spare(), PageParts()) : BuildPage();
    d->view = new EditWidget(host);
    d->page = parts.page;
    d->bridge = parts.bridge;
    // Gives the page to the view, since setPage alone does not change who owns it.
    d->page->setParent(d->view);
    d->view->setPage(d->page);
    if (host) {
        QLayout* layout = host->layout();
        // A host without a layout gets one with no margins, so the editor fills it to the edges;
        // an existing layout keeps its settings and gets the view added at its end. Without a host
        // the view stays a window of its own.
        if (!layout) {
            layout = new QVBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(d->view);
    }
    // The first fill does not reach this handler. Its script sets the font before it calls
    // pvSetContent, whose disconnect throws away the changes noted so far, the font's included.
    // With the font set last, every newly opened entry would count as changed.
    d->bridge->onChanged = std::move(onChanged);
    // The entry and the font go in first, before any call that waits for the page.
    const QString fill = QStringLiteral("document.body.style.fontFamily = %1; document.body.style.fontSize = '%2pt';"
                                        " window.pvSetContent(%3); 'ok'")
                             .arg(JsonString(SafeFontName(fontName)), QString::number(fontSize > 0 ? fontSize : 11),
                                  JsonString(content));
    // The three values were put in by a single arg call, which replaces in one pass, so an entry
    // that contains "%1" stays as it is; chained calls would replace that text too. A font size of
    // 0 or less has become 11.
    if (d->bridge->ready)
        d->page->runJavaScript(fill, QWebEngineScript::ApplicationWorld);
    else
        d->bridge->onReady = [page = QPointer<EditPage>(d->page), fill] {
            // The handler keeps its own copy of the script, since the constructor has long
            // returned when the page reports ready.
            if (page)
                page->runJavaScript(fill, QWebEngineScript::ApplicationWorld);
        };
    // Only queues the work, so the next page does not delay the view being opened now.
    PrepareSpare();
}

TPvLkHTMLEditView::~TPvLkHTMLEditView()
{
    // The host may have deleted the view already; the pointer is then null and nothing happens.
    // Otherwise the page, the channel and the bridge go with the view.
    delete d->view.data();
}

// Can be called from a worker, since the work itself is queued to the application's thread.
// Without an application, or with one that has no widgets, it does nothing.
void TPvLkHTMLEditView::WarmUp()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app))
        return;
    QMetaObject::invokeMethod(
        app,
        [] {
            // Read and set only on the application's thread, so it needs no lock. Later calls find
            // it true and return.
            static bool done = false;
            if (done)
                return;
            done = true;
            // The first editing page, loaded ahead, starts the engine.
            PrepareSpare();
            // Builds at once instead of waiting for the timer that PrepareSpare has just set; that
            // timer then finds the slot filled. PrepareSpare is called first so that the clean-up
            // is registered before a page exists.
            if (!Spare().page)
                Spare() = BuildPage();
        },
        Qt::QueuedConnection);
}

// Null once the host has deleted the view. The widget stays owned here and by its host, so callers
// must not delete it.
QWidget* TPvLkHTMLEditView::Widget() const
{
    return d->view;
}

// Runs an event loop while it waits, so timers, input and other handlers can run before it
// returns, and callers must not count on the program's state being unchanged. Returns false if the
// page goes away or does not get ready within the limit.
bool TPvLkHTMLEditView::WaitReady()
{
    if (d->bridge && d->bridge->ready)
        return true;
    QEventLoop loop;
    QTimer poll;
    // Looks every 10 ms, and also ends the wait when the page has been deleted, which would
    // otherwise last the full limit.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (!d->page || (d->bridge && d->bridge->ready))
            loop.quit();
    });
    poll.start(10);
    // The timer is bound to the loop, so it is dropped with it when the page gets ready first.
    QTimer::singleShot(kReadyWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // A living page implies a living bridge, its child, so one test covers both pointers.
    return d->page && d->bridge->ready;
}

// Selection changes from before this call are not repeated; ReportCaret fetches the current state.
// As with the other setters, a new handler replaces the former one, and the view must still exist.
void TPvLkHTMLEditView::SetOnCaret(std::function<void(const QString&)> onCaret)
{
    d->bridge->onCaret = std::move(onCaret);
}

// Asked for clicks on the view and on the engine's surface alike, with the position in view
// coordinates.
void TPvLkHTMLEditView::SetOnContextMenu(std::function<bool(const QPoint&)> handler)
{
    d->view->onContextMenu = std::move(handler);
}

// Decides who gets drags of local files: with a handler they stay in the program, with an empty
// function they go to the engine again.
void TPvLkHTMLEditView::SetOnDropFiles(std::function<bool(const QPoint&, QStringList&)> handler)
{
    d->view->onFiles = std::move(handler);
}

// Without a handler, pasting a picture alone has no effect, since the page has already cancelled
// the browser's paste.
void TPvLkHTMLEditView::SetOnPicturePasted(std::function<void()> handler)
{
    d->bridge->onPicture = std::move(handler);
}

// As for pasted pictures, the page leaves the insertion wholly to the handler.
void TPvLkHTMLEditView::SetOnPictureAddress(std::function<void(const QString&)> handler)
{
    d->bridge->onPictureAddress = std::move(handler);
}

// The state does not come back as a result here; it travels over the channel to the onCaret
// handler.
void TPvLkHTMLEditView::ReportCaret()
{
    Run(QStringLiteral("window.pvReportCaret(); 'ok'"));
}

// The common way for scripts that need an answer or must be done before the next step. Scripts
// should end in a string value, as those here do with 'ok'. An empty result may come from the
// script or mean that the page never got ready.
QString TPvLkHTMLEditView::Run(const QString& script)
{
    if (!WaitReady())
        return QString();
    // The helper functions exist only in this script world, so the script has to run there.
    return pvhtml::RunAndWait(d->page, script, QWebEngineScript::ApplicationWorld);
}

// The inner markup leaves out the body element, so the editor's font, set on the body, never gets
// into the entry. An empty string can mean an empty entry or a page that did not get ready in
// time.
QString TPvLkHTMLEditView::Content()
{
    return Run(QStringLiteral("document.body.innerHTML"));
}

// Goes through pvSetContent, so the change handler is not called; a caller that wants the new
// content treated as an edit has to note that itself. JsonString supplies the quotes, which is why
// the placeholder stands bare.
void TPvLkHTMLEditView::SetContent(const QString& html)
{
    Run(QStringLiteral("window.pvSetContent(%1); 'ok'").arg(JsonString(html)));
}

// Takes the browser's editing command names, with an empty value for commands that need none, such
// as bold. The edit is seen by the observer and reported as a change. Whether the browser carried
// out the command is not returned.
void TPvLkHTMLEditView::Exec(const QString& command, const QString& value)
{
    // Without a caret in the page yet, commands work at its end.
    Run(QStringLiteral("(function(){ var s = document.getSelection();"
                       " if (!s.rangeCount || !document.body.contains(s.anchorNode)) {"
                       " var r = document.createRange(); r.selectNodeContents(document.body); r.collapse(false);"
                       " s.removeAllRanges(); s.addRange(r); }"
                       " document.execCommand(%1, false, %2); return 'ok'; })()")
            .arg(JsonString(command), JsonString(value)));
}

// Replaces the selection or inserts at the caret. The markup goes in without pvClean, which
// belongs to pasting and dropping, so callers pass markup already in the form the entry should
// hold.
void TPvLkHTMLEditView::InsertHTML(const QString& html)
{
    Exec(QStringLiteral("insertHTML"), html);
}

// The browser's find takes case before direction, the reverse of the parameters here, so the order
// in the arg call matters. A page that is not ready gives an empty string and so false, the same
// as no match.
bool TPvLkHTMLEditView::FindInPage(const QString& text, bool backward, bool matchCase, bool wrap)
{
    // The match becomes the selection, as the commands that follow a search expect.
    return Run(QStringLiteral("String(window.find(%1, %2, %3, %4))")
                   .arg(JsonString(text), matchCase ? QStringLiteral("true") : QStringLiteral("false"),
                        backward ? QStringLiteral("true") : QStringLiteral("false"),
                        wrap ? QStringLiteral("true") : QStringLiteral("false")))
           == QLatin1String("true");
}

void TPvLkHTMLEditView::Trigger(Action action)
{
    if (!WaitReady())
        return;
    // Commands that only touch the page run as script, so that what follows sees their outcome.
    switch (action) {
    // These three need the system clipboard and go through the engine, which only starts them: the
    // entry read right after Paste need not show the pasted text yet.
    case Cut: d->page->triggerAction(QWebEnginePage::Cut); break;
    case Copy: d->page->triggerAction(QWebEnginePage::Copy); break;
    case Paste: d->page->triggerAction(QWebEnginePage::Paste); break;
    case Undo: Run(QStringLiteral("document.execCommand('undo'); 'ok'")); break;
    case Redo: Run(QStringLiteral("document.execCommand('redo'); 'ok'")); break;
    case SelectAll: Run(QStringLiteral("document.execCommand('selectAll'); 'ok'")); break;
    }
}

// Uses the engine's own search, unlike FindInPage, and so offers no choice about wrapping. An
// empty text is never searched for and returns false.
bool TPvLkHTMLEditView::Find(const QString& text, bool backward, bool matchCase)
{
    if (!WaitReady() || text.isEmpty())
        return false;
    QWebEnginePage::FindFlags flags;
    if (backward)
        flags |= QWebEnginePage::FindBackward;
    if (matchCase)
        flags |= QWebEnginePage::FindCaseSensitively;
    // Shared with the callback, which may still arrive after this method has given up and
    // returned; the state then lives until the callback is gone.
    struct State {
        QEventLoop loop;
        bool done = false;
        bool found = false;
    };
    auto state = std::make_shared<State>();
    d->page->findText(text, flags, [state](const QWebEngineFindTextResult& r) {
        // Counts the matches in the whole page, so one anywhere is enough for true.
        state->found = r.numberOfMatches() > 0;
        state->done = true;
        state->loop.quit();
    });
    // If the callback has already run, its quit came before the loop started and had no effect;
    // entering the loop then would wait out the whole limit.
    if (!state->done) {
        // When time runs out, found is still false, so the caller sees the same as for no match.
        QTimer::singleShot(kReadyWaitMs, &state->loop, &QEventLoop::quit);
        state->loop.exec();
    }
    return state->found;
}

// Asks the engine's action for its present state without waiting for the page, so it suits menus
// and toolbars that update often. An action not listed in the chain counts as SelectAll.
bool TPvLkHTMLEditView::CanTrigger(Action action) const
{
    if (!d->page)
        return false;
    const QWebEnginePage::WebAction a = action == Undo ? QWebEnginePage::Undo
                                        : action == Redo ? QWebEnginePage::Redo
                                        : action == Paste ? QWebEnginePage::Paste
                                        : action == Cut ? QWebEnginePage::Cut
                                        : action == Copy ? QWebEnginePage::Copy
                                                         : QWebEnginePage::SelectAll;
    return d->page->action(a)->isEnabled();
}

// Read directly from the page object, with no script and no event loop; empty when the page is
// gone.
QString TPvLkHTMLEditView::SelectedText() const
{
    return d->page ? d->page->selectedText() : QString();
}

// Switches the body's editing attribute, which is not part of its inner markup, so Content returns
// the same in both modes. SetContent still works while reading only, because it replaces the
// markup by script rather than by an editing command.
void TPvLkHTMLEditView::SetReadOnly(bool value)
{
    Run(QStringLiteral("document.body.contentEditable = %1; 'ok'").arg(value ? QStringLiteral("'false'") : QStringLiteral("'true'")));
}

// Moves the keyboard focus to the view without waiting for the page; does nothing once the view is
// gone.
void TPvLkHTMLEditView::Focus()
{
    if (d->view)
        d->view->setFocus();
}

#include "PvLkHTMLEditView.moc"
