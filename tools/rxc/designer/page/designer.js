// The designer page. It holds no matching logic: every value shown comes
// from the component in the server, and every edit goes through the
// component's own property writers there.
'use strict';

const page = {
  id: null,          // the id of this page's component in the server
  state: null,       // the component's class and published properties, as last answered
  info: null,        // the designer's palette and limits
  openSets: new Set(),  // set properties whose element list is unfolded
  chain: Promise.resolve(),
  pending: 0,
  queued: new Map(), // property name -> true while a write of it waits in the chain
  typing: null,      // the inspector field being typed in, kept across redraws
};

const $ = (id) => document.getElementById(id);

// ---- Talking to the server ------------------------------------------------

async function api(method, path, body) {
  const init = { method, headers: {} };
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  const response = await fetch(path, init);
  const text = await response.text();
  let data = null;
  try { data = text ? JSON.parse(text) : null; } catch (e) { data = { error: text }; }
  if (!response.ok) {
    throw new Error((data && data.error) || `${response.status} ${response.statusText}`);
  }
  return data;
}

// Runs `task` after every task queued before it, so that edits reach the
// component in the order the person made them.
function enqueue(task) {
  setPending(+1);
  page.chain = page.chain
    .then(task)
    .then(() => showMessage(''), (e) => showMessage(e.message))
    .finally(() => setPending(-1));
  return page.chain;
}

function setPending(delta) {
  page.pending += delta;
  document.body.dataset.pending = String(page.pending);
}

function showMessage(text) {
  const box = $('message');
  box.textContent = text;
  box.hidden = !text;
}

function componentPath(suffix = '') {
  return `/api/components/${page.id}${suffix}`;
}

// ---- Texts: a string, or {"bytes": base64} for bytes that are not UTF-8 ---

function toBase64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary);
}

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function bytesOf(value) {
  return typeof value === 'string' ? new TextEncoder().encode(value) : fromBase64(value.bytes);
}

// A text for people: UTF-8 as it is, other bytes as \xNN.
function shownText(value) {
  if (typeof value === 'string') return value;
  let out = '';
  for (const b of fromBase64(value.bytes)) {
    out += b >= 0x20 && b < 0x7f || b === 10 || b === 9
      ? String.fromCharCode(b) : `\\x${b.toString(16).padStart(2, '0')}`;
  }
  return out;
}

const decoder = new TextDecoder('utf-8');

// ---- The component --------------------------------------------------------

function property(name) {
  return page.state && page.state.properties.find((p) => p.name === name);
}

function publishes(name) {
  return property(name) !== undefined;
}

async function createComponent(request) {
  if (page.id) request.replaces = page.id;
  const state = await api('POST', '/api/components', request);
  page.id = state.id;
  page.openSets.clear();
  showState(state, true);
  await runLive();
}

async function writeProperties(values) {
  if (!page.id) return;
  showState(await api('PUT', componentPath('/properties'), values));
  await runLive();
}

// Queues a write of one property; while one is waiting, later edits of the
// same property only change what that write will send.
function queueWrite(name, valueNow) {
  if (page.queued.get(name)) return;
  page.queued.set(name, true);
  enqueue(async () => {
    page.queued.delete(name);
    await writeProperties({ [name]: valueNow() });
  });
}

async function runLive() {
  if (!page.id) return;
  // A class without a subject text only needs the expression's state.
  const request = publishes('StringToMatch') ? {} : { operations: [] };
  const outcome = await api('POST', componentPath('/run'), request);
  showOutcome(outcome);
}

// ---- Palette ---------------------------------------------------------------

function showPalette(info) {
  $('package').textContent = info.package.split('/').pop();
  $('package').title = info.package;
  const tabs = $('palette-tabs');
  const tools = $('palette-tools');
  for (const group of info.palette) {
    const tab = document.createElement('button');
    tab.type = 'button';
    tab.setAttribute('role', 'tab');
    tab.textContent = group.page;
    tabs.append(tab);
    for (const cls of group.classes) {
      const tool = document.createElement('button');
      tool.type = 'button';
      tool.className = 'tool';
      tool.dataset.class = cls.class;
      tool.title = `${cls.class} (unit ${cls.unit})`;
      tool.setAttribute('aria-pressed', 'false');
      const image = document.createElement('img');
      image.src = cls.image;
      image.alt = '';
      const label = document.createElement('span');
      label.textContent = cls.class;
      tool.append(image, label);
      tool.addEventListener('click', () => enqueue(() => createComponent({ class: cls.class })));
      tools.append(tool);
    }
  }
}

// ---- Object inspector ------------------------------------------------------

// Shows the component as the server answered. A field the person is typing
// in keeps its text and caret unless the component is a new one.
function showState(state, fresh = false) {
  const active = document.activeElement;
  page.typing = !fresh && active && active.closest && active.closest('#properties') &&
    active.type === 'text' ? active : null;
  page.state = state;
  $('save').disabled = false;
  const name = property('Name');
  $('selected').textContent = `${name && shownText(name.value) || '(unnamed)'}: ${state.class}`;
  for (const tool of document.querySelectorAll('.tool')) {
    tool.setAttribute('aria-pressed', String(tool.dataset.class === state.class));
  }
  // Redraw cell by cell, so that the field being typed in stays in place
  // (an element taken out of the page loses the focus).
  const body = $('properties').tBodies[0];
  const rows = Array.from(body.rows);
  const sameRows = !fresh && rows.length === state.properties.length &&
    rows.every((row, i) => row.dataset.property === state.properties[i].name);
  if (!sameRows) {
    body.replaceChildren(...state.properties.map(inspectorRow));
  } else {
    state.properties.forEach((prop, i) => {
      const cell = rows[i].cells[1];
      if (!page.typing || !cell.contains(page.typing)) cell.replaceChildren(editorFor(prop));
    });
  }
  const hasSubject = publishes('StringToMatch');
  $('workbench').hidden = !hasSubject;
  $('interface-note').hidden = hasSubject;
  const subject = $('subject');
  const editing = document.activeElement === subject || page.queued.get('StringToMatch');
  if (hasSubject && (fresh || !editing)) {
    const value = property('StringToMatch').value;
    if (typeof value === 'string') {
      if (subject.value !== value) subject.value = value;
      subject.readOnly = false;
      subject.title = '';
    } else {
      subject.value = shownText(value);
      subject.readOnly = true;
      subject.title = 'The text is not UTF-8; edit it in a form file.';
    }
  }
}

function inspectorRow(prop) {
  const row = document.createElement('tr');
  row.dataset.property = prop.name;
  const label = document.createElement('td');
  label.textContent = prop.name;
  label.title = `${prop.type}, default ${prop.default || "''"}`;
  const cell = document.createElement('td');
  cell.append(editorFor(prop));
  row.append(label, cell);
  return row;
}

function editorFor(prop) {
  switch (prop.kind) {
    case 'boolean': return booleanEditor(prop);
    case 'integer': return integerEditor(prop);
    case 'set': return setEditor(prop);
    case 'event': return eventView(prop);
    default: return textEditor(prop);
  }
}

function textEditor(prop) {
  const input = document.createElement('input');
  input.type = 'text';
  input.name = prop.name;
  input.spellcheck = false;
  if (prop.name === 'StringToMatch') {
    input.value = shownText(prop.value).replace(/\n/g, '\u21b5');
    input.readOnly = true;
    input.title = 'Edited in the StringToMatch area';
    return input;
  }
  input.value = shownText(prop.value);
  if (typeof prop.value !== 'string') {
    input.readOnly = true;
    input.title = 'The text is not UTF-8; edit it in a form file.';
    return input;
  }
  input.addEventListener('input', () => queueWrite(prop.name, () => input.value));
  return input;
}

function booleanEditor(prop) {
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.name = prop.name;
  box.checked = prop.value;
  box.addEventListener('change', () => queueWrite(prop.name, () => box.checked));
  return box;
}

function integerEditor(prop) {
  const input = document.createElement('input');
  input.type = 'number';
  input.name = prop.name;
  input.value = String(prop.value);
  input.addEventListener('change', () => {
    const value = Number(input.value);
    if (!Number.isInteger(value)) {
      showMessage(`${prop.name} takes a whole number`);
      return;
    }
    queueWrite(prop.name, () => Number(input.value));
  });
  return input;
}

// A set unfolds into one check box per element. A tick sends the set with
// that element added or removed to the property's writer; the boxes then
// show the set as the writer left it, group members and all.
function setEditor(prop) {
  const details = document.createElement('details');
  details.open = page.openSets.has(prop.name);
  details.addEventListener('toggle', () => {
    if (details.open) page.openSets.add(prop.name); else page.openSets.delete(prop.name);
  });
  const summary = document.createElement('summary');
  summary.textContent = `[${prop.value.join(', ')}]`;
  details.append(summary);
  for (const element of prop.elements) {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.name = `${prop.name}.${element}`;
    box.checked = prop.value.includes(element);
    box.addEventListener('change', () => {
      const ticked = box.checked;
      enqueue(async () => {
        const current = property(prop.name).value.filter((e) => e !== element);
        await writeProperties({ [prop.name]: ticked ? current.concat([element]) : current });
      });
    });
    label.append(box, ` ${element}`);
    details.append(label);
  }
  return details;
}

function eventView(prop) {
  const span = document.createElement('span');
  span.className = 'event-name';
  span.textContent = prop.value === null ? '(none)' : prop.value;
  span.title = 'Handlers come with a form; the designer lists the events below.';
  return span;
}

// ---- What the operations gave ---------------------------------------------

function showOutcome(outcome) {
  const status = expressionText(outcome.expression);
  for (const id of ['expression-status', 'interface-status']) {
    $(id).textContent = status.text;
    $(id).className = status.error ? 'error' : 'ok';
  }
  if (!publishes('StringToMatch')) return;
  showPreview(outcome);
  showEvents(outcome);
  $('format').textContent = outputText(outcome.format);
  $('merge').textContent = outputText(outcome.merge);
}

function expressionText(expression) {
  const text = property('Expression') ? shownText(property('Expression').value) : '';
  if (!text) return { text: 'No expression.', error: false };
  if (expression.compiled) {
    const groups = expression.subexpressions - 1;
    return { text: `Expression compiles: ${groups} marked sub-expression${groups === 1 ? '' : 's'}.`, error: false };
  }
  let message = `Expression error: ${shownText(expression.error)}`;
  if (typeof expression.offset === 'number') {
    message += ` (at offset ${expression.offset})\n  ${text}\n  ${' '.repeat(expression.offset)}^`;
  }
  return { text: message, error: true };
}

function outputText(result) {
  if (!result) return '';
  if (result.error) return `(${result.error})`;
  return shownText(result.text);
}

// The subject with the grep's matches marked, and the search's match outlined.
function showPreview(outcome) {
  const bytes = bytesOf(property('StringToMatch').value);
  const preview = $('preview');
  preview.replaceChildren();
  const searched = outcome.search && outcome.search.events && outcome.search.events[0];
  let matches = outcome.grep && outcome.grep.events ? outcome.grep.events : [];
  if (searched && !matches.some((m) => m.offset === searched.offset && m.length === searched.length)) {
    matches = matches.concat([searched]).sort((a, b) => a.offset - b.offset);
  }
  let at = 0;
  for (const match of matches) {
    if (match.offset < at) continue;  // overlaps what is marked already
    preview.append(decoder.decode(bytes.subarray(at, match.offset)));
    const mark = document.createElement('mark');
    mark.textContent = decoder.decode(bytes.subarray(match.offset, match.offset + match.length));
    if (match.length === 0) mark.classList.add('empty');
    if (searched && match.offset === searched.offset && match.length === searched.length) {
      mark.classList.add('search');
    }
    preview.append(mark);
    at = match.offset + match.length;
  }
  preview.append(decoder.decode(bytes.subarray(at)));
}

function partLabel(index, count, names) {
  const groups = count - 3;  // whole match and groups; then "", prefix, suffix
  if (index === 0) return 'match';
  if (index < groups) {
    const name = names && typeof names[index] === 'string' ? names[index] : '';
    return name ? `$${index} <${name}>` : `$${index}`;
  }
  if (index === groups) return '(empty)';
  return index === groups + 1 ? 'prefix' : 'suffix';
}

function partsCell(event, names) {
  const cell = document.createElement('td');
  cell.className = 'parts';
  event.parts.forEach((part, index) => {
    const line = document.createElement('div');
    const label = document.createElement('span');
    label.className = 'part-label';
    label.textContent = `[${index}] ${partLabel(index, event.parts.length, names)}`;
    line.append(label, JSON.stringify(shownText(part)));
    const shown = bytesOf(part).length;
    if (event.partSizes[index] > shown) {
      const more = document.createElement('span');
      more.className = 'clipped';
      more.textContent = ` … ${event.partSizes[index]} bytes`;
      line.append(more);
    }
    cell.append(line);
  });
  return cell;
}

function eventRow(event, index, names) {
  const row = document.createElement('tr');
  const cells = [event.event, String(index + 1)];
  for (const text of cells) {
    const cell = document.createElement('td');
    cell.textContent = text;
    row.append(cell);
  }
  row.append(partsCell(event, names));
  for (const text of [String(event.lineIndex), String(event.startOfLine),
                      event.format === undefined ? '' : shownText(event.format)]) {
    const cell = document.createElement('td');
    cell.textContent = text;
    row.append(cell);
  }
  return row;
}

function showEvents(outcome) {
  const rows = [];
  const summary = [];
  for (const [name, label] of [['search', 'Search'], ['grep', 'Grep']]) {
    const result = outcome[name];
    if (!result) continue;
    if (result.error) {
      summary.push(`${label}: ${result.error}`);
      continue;
    }
    if (name === 'search') summary.push(`Search: ${result.found ? 'found' : 'no match'}`);
    if (name === 'grep') {
      summary.push(result.truncated
        ? `Grep: stopped at match ${result.count}; the designer lists ${result.events.length}`
        : `Grep: ${result.count} match${result.count === 1 ? '' : 'es'}`);
    }
    const names = outcome.expression.groupNames;
    result.events.forEach((event, index) => rows.push(eventRow(event, index, names)));
  }
  $('events-summary').textContent = summary.join(' · ');
  $('events').tBodies[0].replaceChildren(...rows);
}

// ---- Forms -----------------------------------------------------------------

async function saveForm() {
  const response = await fetch(componentPath('/form'));
  if (!response.ok) {
    const data = await response.json().catch(() => ({}));
    throw new Error(data.error || `${response.status} ${response.statusText}`);
  }
  const disposition = response.headers.get('Content-Disposition') || '';
  const named = /filename="([^"]+)"/.exec(disposition);
  const link = $('download');
  link.href = URL.createObjectURL(await response.blob());
  link.download = named ? named[1] : 'component.form';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

async function openForm(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  await createComponent({ form: { bytes: toBase64(bytes) } });
}

// ---- Start -----------------------------------------------------------------

function start() {
  $('save').addEventListener('click', () => enqueue(saveForm));
  $('open').addEventListener('change', (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (file) enqueue(() => openForm(file));
  });
  // Typing is written once it pauses, and only the latest text is sent.
  let timer = null;
  $('subject').addEventListener('input', () => {
    if (timer === null) setPending(+1); else clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      setPending(-1);
      queueWrite('StringToMatch', () => $('subject').value);
    }, 120);
  });
  // The server frees a page's component when the page goes away.
  window.addEventListener('pagehide', () => {
    if (page.id) fetch(componentPath(), { method: 'DELETE', keepalive: true });
  });
  enqueue(async () => {
    page.info = await api('GET', '/api/designer');
    showPalette(page.info);
    if (page.info.startForm) await createComponent({ startForm: true });
  });
}

start();
