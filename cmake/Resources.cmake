# The embedded resource catalogue. The order of this list is the catalogue's order: factory presets,
# impulse responses, then the pictures and the font.
set(MAROVINE_RESOURCE_FILES
    "presets/Quorrel Studios West - Acoustic Shimmer - KL.preset"
    "presets/Quorrel Studios West - Big-ish Small-ish Box Room.preset"
    "presets/Quorrel Studios West - I sounded better in the shower!.preset"
    "presets/Quorrel Studios West - Never Go Full-Vine.preset"
    "presets/Quorrel Studios West - Phone a Friend.preset"
    "presets/Quorrel Studios West - The Lobby - KL.preset"
    "presets/Bass Guitar - Magic room.preset"
    "presets/Bass Guitar - Surfer verb.preset"
    "presets/Tobren Vask - Kick giant.preset"
    "presets/Tobren Vask - SNARE WAP.preset"
    "presets/Tobren Vask - Wild room.preset"
    "presets/Default Preset.preset"
    "presets/Dreamy room for keys.preset"
    "presets/Dreamy Vocal tail.preset"
    "presets/Drum Room that animals like.preset"
    "presets/Drums - Slapy room.preset"
    "presets/Marovines on Springs.preset"
    "presets/Guitars - Spring Magic.preset"
    "presets/Keys - Fuzzy Dream.preset"
    "presets/Keys Heaven.preset"
    "presets/Master Twang.preset"
    "presets/Roomy vocals.preset"
    "presets/Vocal Concert hall.preset"
    "presets/Vocals - Marovine twang.preset"
    "impulses/1 - Small Room LR.wav"
    "impulses/2 - Plate 01.aif"
    "impulses/3 - Chorus Echo Sre 555 Spring.wav"
    "impulses/4 - 480 hall st.wav"
    "images/background2.png"
    "fonts/Baumans-Regular.ttf"
    "images/delete.png"
    "images/marovine_big_filmstrip.png"
    "images/marovine_knob_small_filmstrip.png"
    "images/next.png"
    "images/Off.png"
    "images/On.png"
    "images/prev.png"
    "images/save.jpeg")

list(TRANSFORM MAROVINE_RESOURCE_FILES PREPEND "${CMAKE_CURRENT_SOURCE_DIR}/resources/" OUTPUT_VARIABLE MAROVINE_RESOURCES)

juce_add_binary_data(MarovineVerbData
    HEADER_NAME BinaryData.h
    NAMESPACE BinaryData
    SOURCES ${MAROVINE_RESOURCES})
