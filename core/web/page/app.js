'use strict';
// The page of Domira: it loads the house once, then the program pushes every change.
(() => {
  const $ = (id) => document.getElementById(id);
  const modules = new Map(); // address -> module
  let token = '';
  let events = null;
  const LOG_LINES = 20;
  const SCHEDULE_ENTRIES = 8;
  const KIND_NAMES = { dimmer: 'Dimmable lights', switch: 'Switches', sensor: 'Sensors',
                       remote: 'Remotes', unknown: 'Heard only' };

  function grouping() {
    try { return localStorage.getItem('domira.group') === 'kind' ? 'kind' : 'house'; }
    catch (e) { return 'house'; }
  }

  async function call(path, body) {
    const response = await fetch(path, {
      method: 'POST', credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json', 'X-Domira-Token': token },
      body: JSON.stringify(body),
    });
    let answer = {};
    try { answer = await response.json(); } catch (e) { /* an empty answer */ }
    if (response.status === 401) showLogin();
    if (!response.ok) throw new Error(answer.error || ('HTTP ' + response.status));
    return answer;
  }

  function showLogin() {
    if (events) { events.close(); events = null; }
    token = '';
    $('house').hidden = true;
    $('logout').hidden = true;
    $('login').hidden = false;
    $('label').textContent = '';
    $('interface').textContent = '';
    $('password').focus();
  }

  async function load() {
    const response = await fetch('/api/state', { credentials: 'same-origin' });
    if (response.status === 401) { showLogin(); return; }
    if (!response.ok) { $('label').textContent = 'Domira answered ' + response.status; return; }
    const state = await response.json();
    token = state.token;
    modules.clear();
    for (const m of state.modules) modules.set(m.address, m);
    showStatus(state.status);
    $('log').replaceChildren(...state.log.map(logItem));
    $('login').hidden = true;
    $('house').hidden = false;
    $('logout').hidden = false;
    render();
    listen();
    loadSchedule().catch(() => {});
  }

  async function loadSchedule() {
    const response = await fetch('/api/schedule', { credentials: 'same-origin' });
    if (response.ok) showSchedule(await response.json());
  }

  // The entries come soonest first; the section shows only when some will run.
  function showSchedule(schedule) {
    const rows = schedule.entries.slice(0, SCHEDULE_ENTRIES).map((e) => {
      const tr = document.createElement('tr');
      for (const [text, tip] of [[e.next, e.when], [e.name, ''], [e.command, '']]) {
        const td = document.createElement('td');
        td.textContent = text;
        if (tip) td.title = tip;
        tr.append(td);
      }
      return tr;
    });
    $('schedule-entries').replaceChildren(...rows);
    $('schedule').hidden = rows.length === 0;
  }

  function listen() {
    if (events) events.close();
    events = new EventSource('/api/events');
    events.addEventListener('module', (e) => update(JSON.parse(e.data)));
    events.addEventListener('status', (e) => showStatus(JSON.parse(e.data)));
    events.addEventListener('log', (e) => addLog(JSON.parse(e.data)));
    events.addEventListener('schedule', (e) => showSchedule(JSON.parse(e.data)));
    // A refused stream (the session ended, the program restarted) is not retried by the
    // browser: look again once, which shows the login when that is what is needed.
    events.onerror = () => {
      if (events && events.readyState === EventSource.CLOSED) {
        events = null;
        setTimeout(() => load().catch(() => {}), 2000);
      }
    };
  }

  function showStatus(status) {
    $('label').textContent = status.label;
    $('interface').textContent = status.interface;
  }

  function logItem(line) {
    const li = document.createElement('li');
    li.textContent = line;
    return li;
  }

  function addLog(line) {
    const log = $('log');
    log.append(logItem(line));
    while (log.children.length > LOG_LINES) log.firstElementChild.remove();
    log.scrollTop = log.scrollHeight;
  }

  function title(m) { return m.name || m.address; }

  function houseOf(m) { return m.address.charAt(0); }

  function byAddress(a, b) {
    return a.address.charAt(0).localeCompare(b.address.charAt(0)) ||
      parseInt(a.address.slice(1), 10) - parseInt(b.address.slice(1), 10);
  }

  function render() {
    const groups = new Map();
    const how = grouping();
    for (const m of [...modules.values()].sort(byAddress)) {
      const key = how === 'kind' ? m.control : houseOf(m);
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(m);
    }
    const order = how === 'kind' ? Object.keys(KIND_NAMES) : [...groups.keys()].sort();
    const parts = [];
    for (const key of order) {
      if (!groups.has(key)) continue;
      const heading = document.createElement('h3');
      heading.id = 'group-' + key;
      heading.textContent = how === 'kind' ? KIND_NAMES[key] : 'House ' + key;
      const list = document.createElement('ul');
      list.className = 'cards';
      list.setAttribute('aria-labelledby', heading.id);
      for (const m of groups.get(key)) list.append(card(m));
      parts.push(heading, list);
    }
    // Keep the focus where it was across a redraw.
    const focused = document.activeElement && document.activeElement.dataset.focusKey;
    $('groups').replaceChildren(...parts);
    $('no-modules').hidden = modules.size > 0;
    if (focused) {
      const again = document.querySelector('[data-focus-key="' + CSS.escape(focused) + '"]');
      if (again) again.focus();
    }
  }

  function card(m) {
    const li = document.createElement('li');
    li.className = 'card';
    li.id = 'module-' + m.address;
    li.dataset.address = m.address;
    const top = document.createElement('div');
    top.className = 'top';
    const name = document.createElement('span');
    name.className = 'name';
    name.id = 'name-' + m.address;
    name.textContent = title(m);
    const address = document.createElement('span');
    address.className = 'address';
    address.textContent = m.address + (m.kind && m.kind !== 'unknown' ? ' · ' + m.kind : '');
    top.append(name, address);
    li.append(top);
    if (m.control === 'dimmer' || m.control === 'switch' || m.control === 'unknown')
      top.append(switchButton(m));
    if (m.control === 'dimmer') li.append(levelSlider(m));
    const detail = detailText(m);
    if (detail) {
      const p = document.createElement('p');
      p.className = 'detail';
      p.textContent = detail;
      li.append(p);
    }
    return li;
  }

  function detailText(m) {
    const heard = m.lastHeard ? 'heard ' + m.lastHeard : '';
    if (m.control === 'remote')
      return m.lastFunction ? 'Last button: ' + m.lastFunction + ', ' + heard : 'Not heard yet';
    if (m.control === 'sensor')
      return 'State: ' + m.state + (heard ? ', ' + heard : '');
    if (m.lastFunction) return 'Last heard: ' + m.lastFunction + ', ' + m.lastHeard;
    return '';
  }

  function switchButton(m) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'switch';
    b.setAttribute('role', 'switch');
    b.setAttribute('aria-checked', m.state === 'on' ? 'true' : 'false');
    b.setAttribute('aria-labelledby', 'name-' + m.address);
    b.dataset.focusKey = 'switch-' + m.address;
    b.textContent = m.state === 'on' ? 'On' : m.state === 'off' ? 'Off' : '?';
    b.title = title(m) + ': ' + m.state;
    b.addEventListener('click', () => send(m.address, { on: m.state !== 'on' }));
    return b;
  }

  function levelSlider(m) {
    const row = document.createElement('div');
    row.className = 'level';
    const input = document.createElement('input');
    input.type = 'range';
    input.min = '0';
    input.max = '100';
    input.step = '1';
    input.value = String(m.level < 0 ? 0 : m.level);
    input.setAttribute('aria-label', title(m) + ' level');
    input.setAttribute('aria-valuetext', m.level < 0 ? 'level not known' : m.level + ' percent');
    input.dataset.focusKey = 'level-' + m.address;
    const out = document.createElement('output');
    out.textContent = m.level < 0 ? '–' : m.level + ' %';
    let timer = 0;
    input.addEventListener('input', () => {
      out.textContent = input.value + ' %';
      input.setAttribute('aria-valuetext', input.value + ' percent');
    });
    // Arrow keys give a change per step; the last one within a moment is the one sent.
    input.addEventListener('change', () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        const level = Number(input.value);
        send(m.address, { on: level > 0, level: level });
      }, 250);
    });
    row.append(input, out);
    return row;
  }

  async function send(address, change) {
    try {
      await call('/api/module', Object.assign({ address: address }, change));
    } catch (e) {
      $('command-result').textContent = address + ': ' + e.message;
    }
  }

  function update(m) {
    const isNew = !modules.has(m.address);
    modules.set(m.address, m);
    const old = $('module-' + m.address);
    const dragging = old && old.contains(document.activeElement) &&
      document.activeElement.type === 'range' && document.activeElement.matches(':active');
    if (isNew || !old || grouping() === 'kind') {
      render();
    } else if (!dragging) {
      const fresh = card(m);
      const focused = document.activeElement && old.contains(document.activeElement)
        ? document.activeElement.dataset.focusKey : null;
      old.replaceWith(fresh);
      if (focused) {
        const again = fresh.querySelector('[data-focus-key="' + CSS.escape(focused) + '"]');
        if (again) again.focus();
      }
    }
    const shown = $('module-' + m.address);
    if (shown && m.source === 'heard') {
      shown.classList.remove('flash');
      void shown.offsetWidth;
      shown.classList.add('flash');
    }
  }

  $('login-form').addEventListener('submit', async (e) => {
    e.preventDefault();
    $('login-error').textContent = '';
    const button = e.submitter;
    if (button) button.disabled = true;
    try {
      const response = await fetch('/api/login', {
        method: 'POST', credentials: 'same-origin',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ password: $('password').value }),
      });
      if (!response.ok) {
        $('login-error').textContent =
          response.status === 401 ? 'Wrong password.' : 'Login refused (' + response.status + ').';
        $('password').select();
        return;
      }
      $('password').value = '';
      await load();
      $('modules-heading').focus();
    } finally {
      if (button) button.disabled = false;
    }
  });

  $('logout').addEventListener('click', async () => {
    try { await call('/api/logout', {}); } catch (e) { /* shown by the login */ }
    showLogin();
  });

  $('command-form').addEventListener('submit', async (e) => {
    e.preventDefault();
    const command = $('command').value.trim();
    if (!command) return;
    try {
      await call('/api/execute', { command: command });
      $('command-result').textContent = 'Sent: ' + command;
      $('command').select();
    } catch (err) {
      $('command-result').textContent = 'Refused: ' + err.message;
    }
  });

  for (const radio of document.querySelectorAll('input[name=group]')) {
    radio.checked = radio.value === grouping();
    radio.addEventListener('change', () => {
      try { localStorage.setItem('domira.group', radio.value); } catch (e) { /* private mode */ }
      render();
    });
  }

  load().catch(() => { $('label').textContent = 'Domira cannot be reached.'; });
})();
