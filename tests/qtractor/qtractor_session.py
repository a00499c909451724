#!/usr/bin/env python3
"""The plug-in's side of a qtractor 0.9.31 session, for scripts/test-qtractor.sh.

  state PRESET_FILE OUT [ID=VALUE ...]   the plug-in's state block: the preset's values, some changed
  session OUT.qtr LV2|CLAP PLUGIN STATE  a session whose one monitored track carries the plug-in (the
                                         LV2's URI or the CLAP's file) holding that state
  saved-state SESSION.qtr LV2|CLAP OUT   the state block of the session's plug-in, as qtractor saved it
  same-values RESTORED SAVED             fails unless SAVED holds RESTORED's preset name and values
  tone-input RECORDING.wav OUT.wav       the steady tone the recording's first two channels heard
  compare RECORDING.wav RESTORED.wav UNCHANGED.wav
                                         the track's output (the recording's channels 3 and 4) against
                                         renders of that tone with the restored state and without it:
                                         fails unless it sounds as the restored state does

The state block is the plug-in's own (src/state/StateBlock.h): "VC2!", the text's length (32-bit
little-endian), the XML text, a zero byte. qtractor keeps a CLAP's block in <config key="state"> and an
LV2's as the state lilv writes (Turtle, in which the LV2 wrapper keeps the block as text in the
framework's base 64), under one key of its own; both in base 64 of Qt's qCompress (the length, 32-bit
big-endian, then zlib)."""
import base64, cmath, html, math, re, struct, sys, wave, zlib
import xml.etree.ElementTree as ElementTree

# The LV2 wrapper's one state property, named after the plug-in's URI.
LV2_STATE_PROPERTY = ':StateString'
# qtractor names an LV2's whole state, and the key and type it keeps it under, after its own URI.
QTRACTOR_LV2_STATE = 'urn:qtractor:state'
QTRACTOR_LV2_KEY, QTRACTOR_LV2_TYPE = QTRACTOR_LV2_STATE + '#key', QTRACTOR_LV2_STATE + '#type'
MAGIC = b'VC2!'
# jack_simple_client plays a table of 200 samples, once a period on its first output and three times
# on its second: at 48 kHz, 240 Hz and 720 Hz, each a whole number of periods in every second.
TONE_HZ, TONE_HARMONICS = 240.0, (1, 3)
TONE_SECONDS = 8
LEVEL_TOLERANCE_DB = 1.0
# The framework's base 64 (juce::MemoryBlock::toBase64Encoding): "<size>." then six bits a character,
# lowest bits first.
JUCE_ALPHABET = '.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+'


def fail(message):
    sys.exit('qtractor_session.py: ' + message)


def block_of(xml_text):
    text = xml_text.encode('utf-8') + b'\0'
    return MAGIC + struct.pack('<I', len(text)) + text


def xml_of(block):
    if block[:4] != MAGIC or len(block) < 8:
        fail('not a state block of the plug-in')
    size = struct.unpack('<I', block[4:8])[0]
    return ElementTree.fromstring(block[8:8 + size].rstrip(b'\0').decode('utf-8'))


def juce_base64(data):
    bits = int.from_bytes(data, 'little')
    count = (len(data) * 8 + 5) // 6
    return '%d.' % len(data) + ''.join(JUCE_ALPHABET[(bits >> (6 * i)) & 63] for i in range(count))


def from_juce_base64(text):
    size, characters = text.split('.', 1)
    bits = sum(JUCE_ALPHABET.index(c) << (6 * i) for i, c in enumerate(characters))
    return (bits & ((1 << (8 * int(size))) - 1)).to_bytes(int(size), 'little')


def q_compress(data):
    return base64.b64encode(struct.pack('>I', len(data)) + zlib.compress(data)).decode()


def q_uncompress(text):
    packed = base64.b64decode(''.join(text.split()))
    data = zlib.decompress(packed[4:])
    if len(data) != struct.unpack('>I', packed[:4])[0]:
        fail('a compressed state whose length is not its own')
    return data


def lv2_state_text(uri, block):
    return f'''@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .

<{QTRACTOR_LV2_STATE}>
\ta pset:Preset ;
\tlv2:appliesTo <{uri}> ;
\tstate:state [
\t\t<{uri}{LV2_STATE_PROPERTY}> "{juce_base64(block)}"
\t] .
'''


def make_state(preset_file, out, changes):
    root = ElementTree.parse(preset_file).getroot()
    values = {param.get('id'): param.get('value') for param in root.iter('PARAM')}
    for change in changes:
        key, value = change.split('=', 1)
        if key not in values:
            fail('the preset has no parameter ' + key)
        values[key] = value
    params = ''.join('<PARAM id="%s" value="%s"/>' % (html.escape(k), html.escape(v)) for k, v in values.items())
    name = html.escape(root.get('Name', ''))
    open(out, 'wb').write(block_of(f'<?xml version="1.0" encoding="UTF-8"?> <Parameters Name="{name}" Dirty="1">{params}</Parameters>'))


def make_session(out, kind, plugin, state_file):
    block = open(state_file, 'rb').read()
    if kind == 'LV2':
        config = f'<config key="{QTRACTOR_LV2_KEY}" type="{QTRACTOR_LV2_TYPE}">{q_compress(lv2_state_text(plugin, block).encode())}</config>'
    else:
        config = f'<config key="state">{q_compress(block)}</config>'
    # A monitored track runs its plug-ins while the transport stands still.
    open(out, 'w').write(f'''<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session name="marovine-check" version="0.9.31">
 <properties>
  <sample-rate>48000</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <devices>
  <audio-engine>
   <audio-control><transport-mode>duplex</transport-mode><timebase>0</timebase></audio-control>
   <audio-bus name="Master" mode="duplex"><monitor>0</monitor><channels>2</channels><auto-connect>0</auto-connect></audio-bus>
  </audio-engine>
  <midi-engine>
   <midi-bus name="Master" mode="duplex"><monitor>0</monitor></midi-bus>
  </midi-engine>
 </devices>
 <tracks>
  <track name="Reverb" type="audio">
   <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
   <state><mute>0</mute><solo>0</solo><record>0</record><monitor>1</monitor><gain>1</gain><panning>0</panning></state>
   <plugins>
    <plugin type="{kind}">
     <filename>{html.escape(plugin)}</filename>
     <index>0</index>
     <activated>1</activated>
     <configs>{config}</configs>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
''')


def saved_state(session, kind, out):
    root = ElementTree.parse(session).getroot()
    # qtractor signs what it saves; the session this tool writes is not signed so.
    if not root.get('version', '').startswith('Qtractor '):
        fail(session + ' is not a session qtractor saved')
    plugins = [p for p in root.iter('plugin') if p.get('type') == kind]
    if len(plugins) != 1:
        fail('the session holds %d %s plug-ins, not one' % (len(plugins), kind))
    configs = {c.get('key'): c.text or '' for c in plugins[0].iter('config')}
    if kind == 'LV2':
        if QTRACTOR_LV2_KEY not in configs:
            fail('the LV2 plug-in has no saved state')
        found = re.search(r'<[^>]*' + re.escape(LV2_STATE_PROPERTY) + r'>\s+"([^"]+)"', q_uncompress(configs[QTRACTOR_LV2_KEY]).decode())
        if not found:
            fail("the LV2 plug-in's saved state holds no block of the plug-in")
        block = from_juce_base64(found.group(1))
    else:
        if 'state' not in configs:
            fail('the CLAP plug-in has no saved state')
        block = q_uncompress(configs['state'])
    xml_of(block)
    open(out, 'wb').write(block)


def values_of(state_file):
    root = xml_of(open(state_file, 'rb').read())
    return root.get('Name', ''), {param.get('id'): param.get('value') for param in root.iter('PARAM')}


def same_values(restored, saved):
    """Every value the restored state set, and its preset's name, are in the saved state: a value as the
    plug-in keeps it, a 32-bit float that may have passed through its 0..1 form (0.3 comes back as
    0.2999999821186066)."""
    def same(a, b):
        return a is not None and b is not None and math.isclose(float(a), float(b), rel_tol=1e-6, abs_tol=1e-6)
    (restored_name, restored_values), (saved_name, saved_values) = values_of(restored), values_of(saved)
    wrong = ['the preset %r, not %r' % (saved_name, restored_name)] if saved_name != restored_name else []
    wrong += ['%s %s, not %s' % (key, saved_values.get(key), value) for key, value in restored_values.items()
              if not same(saved_values.get(key), value)]
    for line in wrong:
        print('the saved state holds ' + line)
    if wrong:
        sys.exit(1)
    print('the saved state holds the preset %r and the %d values restored' % (saved_name, len(restored_values)))


def read_wave(path):
    with wave.open(path) as file:
        rate, channels, width = file.getframerate(), file.getnchannels(), file.getsampwidth()
        frames = file.readframes(file.getnframes())
    if width not in (2, 3, 4):
        fail(path + ' is not 16-, 24- or 32-bit')
    full = float(1 << (8 * width - 1))
    values = [int.from_bytes(frames[i:i + width], 'little', signed=True) / full for i in range(0, len(frames), width)]
    return rate, [values[c::channels] for c in range(channels)]


def write_wave(path, rate, channels):
    with wave.open(path, 'wb') as file:
        file.setnchannels(len(channels))
        file.setsampwidth(3)
        file.setframerate(rate)
        file.writeframes(b''.join(max(-(1 << 23), min((1 << 23) - 1, round(v * (1 << 23)))).to_bytes(3, 'little', signed=True)
                                  for frame in zip(*channels) for v in frame))


def level_db(samples, rate, hz):
    turn = cmath.exp(-2j * math.pi * hz / rate)
    phase, total = 1, 0
    for sample in samples:
        total += sample * phase
        phase *= turn
    return 20 * math.log10(max(2 * abs(total) / len(samples), 1e-12))


def tone_input(recording, out):
    """The tone as the recording heard it going into qtractor, its last second repeated for longer than
    any of the reverb's spaces rings: a steady tone to render with no host."""
    rate, channels = read_wave(recording)
    if len(channels) < 2 or len(channels[0]) < rate:
        fail(recording + ' holds no second of the stereo tone')
    write_wave(out, rate, [channel[-rate:] * TONE_SECONDS for channel in channels[:2]])


def levels(samples_by_channel, rate):
    return [level_db(samples, rate, k * TONE_HZ) for samples in samples_by_channel for k in TONE_HARMONICS]


def compare(recording, restored, unchanged):
    """The plug-in in qtractor against two renders with no host of the same steady tone: one with the
    state the session restored, one with the factory preset it started from. The chain is
    deterministic, so in its steady state each of the tone's components comes out at one level for
    one setting: qtractor's must be the restored state's, and not the preset's."""
    rate, heard = read_wave(recording)
    if len(heard) != 4 or len(heard[2]) < rate:
        fail(recording + ' holds no second of the tone and the track\'s output')
    played = levels([channel[-rate:] for channel in heard[2:]], rate)
    window = slice((TONE_SECONDS - 1) * rate, TONE_SECONDS * rate)
    renders = {}
    for name, path in (('restored', restored), ('unchanged', unchanged)):
        render_rate, channels = read_wave(path)
        if render_rate != rate or len(channels) != 2 or len(channels[0]) < window.stop:
            fail(path + ' is not a stereo render of the tone at %d Hz' % rate)
        renders[name] = levels([channel[window] for channel in channels], rate)
    names = ['channel %d at %g Hz' % (c + 1, k * TONE_HZ) for c in range(2) for k in TONE_HARMONICS]
    off = {name: max(abs(a - b) for a, b in zip(played, render)) for name, render in renders.items()}
    for i, name in enumerate(names):
        print('%s: qtractor %.2f dB, restored state %.2f dB, factory preset %.2f dB'
              % (name, played[i], renders['restored'][i], renders['unchanged'][i]))
    print('qtractor differs from the restored state by %.2f dB at most, from the factory preset by %.2f dB'
          % (off['restored'], off['unchanged']))
    if not (off['restored'] <= LEVEL_TOLERANCE_DB < off['unchanged']):
        sys.exit(1)


def main(args):
    commands = {
        'state': (lambda a: make_state(a[0], a[1], a[2:]), 2),
        'session': (lambda a: make_session(*a), 4),
        'saved-state': (lambda a: saved_state(*a), 3),
        'same-values': (lambda a: same_values(*a), 2),
        'tone-input': (lambda a: tone_input(*a), 2),
        'compare': (lambda a: compare(*a), 3),
    }
    if not args or args[0] not in commands or len(args) - 1 < commands[args[0]][1]:
        sys.exit(__doc__)
    try:
        commands[args[0]][0](args[1:])
    except (OSError, ValueError, ElementTree.ParseError, zlib.error) as error:
        fail(str(error))


main(sys.argv[1:])
