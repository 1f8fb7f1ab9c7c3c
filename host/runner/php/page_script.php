<?php

// ---------------------------------------------------------------------------------------------
// The page's style and script
//
// The page drives the load itself: a form that goes on (Start, Continue, Run again, Retry, the
// check of the data parts) is sent by the script as a request of its own (fetch, reply=json),
// and so is every next request while the answer says so ('next' 'step', with the 'fields' it
// posts besides the key). Each request takes a few seconds at most (zel_budget), so the page
// shows progress after every step whatever the buffers on the way hold back. An answer is one
// JSON object, made by ZelOut::answer(): 'state', 'next' ('step', 'wait', 'retry', 'none'),
// 'fields', 'status', 'title', 'percent', 'step', and the HTML of the page's parts
// made by the runner (everything in them escaped there): 'progress' replaces the progress part,
// 'main' the main part, and 'log' (the lines of that request) is added to the log. The script
// shows the time since the first step and an estimate of the time left. Without the script (or
// in a browser without fetch) the forms are sent as they are, and each answer is the whole page.

// The page's style; the key page's (`$neutral`) names nothing of the load's page.
function zel_page_style($neutral)
{
    return 'body{font-family:sans-serif;margin:1em 2em}table{border-collapse:collapse}'
        . 'td,th{border:1px solid #999;padding:.2em .6em;text-align:left}'
        . '.error{color:#a00;font-weight:bold}.ok{color:#060}'
        . ($neutral ? '' : 'progress{width:20em;max-width:100%}#zel-time{color:#444}'
            . '.zel-step{border-top:1px solid #ccc}');
}

// The script of the page of a key holder.
function zel_page_script()
{
    return <<<'ZELSCRIPT'
(function () {
    'use strict';
    var doc = document;
    var page = doc.getElementById('zel-page');
    if (!page) {
        return;
    }
    if (!window.fetch || !window.FormData || !window.JSON || !window.Promise) {
        // Without what the script needs, a continuation submits itself as the form it is.
        var form = doc.querySelector('form[data-auto]');
        if (form) {
            form.submit();
        }
        return;
    }
    var wait = 1000 * (parseInt(page.getAttribute('data-wait'), 10) || 5);
    var retries = parseInt(page.getAttribute('data-retries'), 10) || 5;
    var driving = false;
    var misses = 0;
    var waits = 0;
    var requests = 0;
    var begun = 0;
    var first = null;
    var url = '';
    var key = '';
    var fields = {action: 'run'};

    function byId(id) {
        return doc.getElementById(id);
    }

    // The part of the page with this id, made before the part `before` where it is missing.
    function part(id, before) {
        var element = byId(id);
        if (!element) {
            element = doc.createElement('div');
            element.id = id;
            page.insertBefore(element, before === null ? null : byId(before));
        }
        return element;
    }

    function clock(seconds) {
        var s = Math.max(0, Math.round(seconds));
        var h = Math.floor(s / 3600);
        var m = Math.floor(s / 60) % 60;
        s = s % 60;
        return (h > 0 ? h + ':' + (m < 10 ? '0' : '') : '') + m + ':' + (s < 10 ? '0' : '') + s;
    }

    // The time since the first step of this page and the time left, from the progress made.
    function times(percent) {
        var element = byId('zel-time');
        if (!element || typeof percent !== 'number') {
            return;
        }
        var elapsed = (Date.now() - begun) / 1000;
        var text = 'Elapsed ' + clock(elapsed);
        if (percent >= 100) {
            text += '.';
        } else if (first !== null && percent > first && elapsed > 0) {
            text += '; about ' + clock(elapsed * (100 - percent) / (percent - first)) + ' left.';
        } else {
            text += '; the time left shows after the next steps.';
        }
        element.textContent = text + ' Requests: ' + requests + '.';
        element.hidden = false;
    }

    // A form that goes on with the load, for a person to press.
    function continuation() {
        var form = doc.createElement('form');
        form.id = 'zel-next';
        form.setAttribute('method', 'post');
        form.setAttribute('action', url);
        [['key', key], ['action', 'run']].forEach(function (field) {
            var input = doc.createElement('input');
            input.type = 'hidden';
            input.name = field[0];
            input.value = field[1];
            form.appendChild(input);
        });
        var p = doc.createElement('p');
        var button = doc.createElement('button');
        button.type = 'submit';
        button.textContent = 'Continue';
        p.appendChild(button);
        form.appendChild(p);
        return form;
    }

    // A sentence of the script's own in the main part, with the Continue form when asked.
    function say(text, withForm) {
        var main = part('zel-main', 'zel-log');
        main.textContent = '';
        var p = doc.createElement('p');
        p.className = 'error';
        p.textContent = text;
        main.appendChild(p);
        if (withForm) {
            main.appendChild(continuation());
        }
    }

    function stop() {
        driving = false;
        page.setAttribute('data-driving', 'no');
    }

    // A request that brought no answer of the runner: tried again a few times, then left to
    // the person.
    function missed(text) {
        misses += 1;
        if (misses <= retries) {
            say(text + ' The load goes on where it stopped: trying again in ' + (wait * misses / 1000)
                + ' s.', false);
            window.setTimeout(next, wait * misses);
            return;
        }
        stop();
        say(text + ' Press Continue, or open the address that zelmysqlphp printed again, to continue'
            + ' where the load stopped.', true);
    }

    function show(answer) {
        if (typeof answer.title === 'string' && answer.title !== '') {
            doc.title = answer.title;
        }
        if (typeof answer.progress === 'string' && answer.progress !== '') {
            part('zel-progress', 'zel-time').innerHTML = answer.progress;
        }
        if (typeof answer.log === 'string' && answer.log !== '') {
            part('zel-log', null).insertAdjacentHTML('beforeend', answer.log);
        }
        part('zel-main', 'zel-log').innerHTML = typeof answer.main === 'string' ? answer.main : '';
        page.setAttribute('data-state', String(answer.state));
        page.setAttribute('data-next', answer.next);
        fields = answer.fields !== null && typeof answer.fields === 'object' ? answer.fields : {action: 'run'};
        times(answer.percent);
        if (answer.next === 'step') {
            misses = 0;
            waits = 0;
            next();
        } else if (answer.next === 'wait' && waits < 12) {
            waits += 1;
            window.setTimeout(next, wait);
        } else if (answer.next === 'retry' && misses < retries) {
            misses += 1;
            window.setTimeout(next, wait * misses);
        } else {
            stop();
        }
    }

    function send(data) {
        requests += 1;
        data.append('reply', 'json');
        window.fetch(url, {method: 'POST', body: data, credentials: 'same-origin', cache: 'no-store'})
            .then(function (response) {
                return response.text().then(function (text) {
                    var answer = null;
                    try {
                        answer = JSON.parse(text);
                    } catch (e) {
                        answer = null;
                    }
                    if (answer === null || typeof answer !== 'object' || typeof answer.next !== 'string') {
                        missed('The request ended without an answer of the load (HTTP ' + response.status + ').');
                    } else {
                        show(answer);
                    }
                });
            }, function () {
                missed('The request got no answer: the connection failed.');
            });
    }

    // The next request: the key and the fields that the last answer named.
    function next() {
        var data = new FormData();
        data.append('key', key);
        Object.keys(fields).forEach(function (name) {
            data.append(name, String(fields[name]));
        });
        send(data);
    }

    function start(form) {
        driving = true;
        page.setAttribute('data-driving', 'yes');
        misses = 0;
        waits = 0;
        // The attribute: the form's property "action" is its field of that name.
        url = form.getAttribute('action') || '';
        key = form.elements.key ? form.elements.key.value : key;
        begun = Date.now();
        var bar = byId('zel-bar');
        first = bar ? parseFloat(bar.getAttribute('value')) : null;
        if (first !== null && isNaN(first)) {
            first = null;
        }
        send(new FormData(form));
    }

    doc.addEventListener('submit', function (event) {
        var form = event.target;
        var action = form.elements ? form.elements.action : null;
        if (!action || !/^(run|rerun|retry|status)$/.test(action.value)) {
            return;
        }
        event.preventDefault();
        if (!driving) {
            start(form);
        }
    });
    var auto = doc.querySelector('form[data-auto]');
    if (auto) {
        start(auto);
    }
}());
ZELSCRIPT;
}

// The script of the key page, which anyone may see: it names nothing. The key after '#' in the
// address (which no request carries) goes into the form and is posted; the address then
// loses it, so that the browser's history keeps the page without its key.
function zel_key_page_script()
{
    return <<<'ZELSCRIPT'
(function () {
    'use strict';
    var form = document.getElementById('key');
    var found = /(?:^#|&)key=([^&]*)/.exec(window.location.hash);
    if (!form || !found) {
        return;
    }
    if (window.history && window.history.replaceState) {
        window.history.replaceState(null, '', window.location.pathname + window.location.search);
    }
    try {
        form.elements.key.value = decodeURIComponent(found[1]);
    } catch (e) {
        return;
    }
    form.submit();
}());
ZELSCRIPT;
}
