#pragma once
// The item id types that name what a list holds. Each is a 32-bit id
// without named values: a list line, its window's current item and the
// callbacks read it as the list stores it, -1 for no item.

#include <cstdint>

// A person: officers 0..2,102 of the game data, created officers inside
// that range by their own ids.
enum BUSHOU_ID : int32_t {};
// A battle stage: the realm's lands 0..23 and the other stages up to 179.
enum STAGE_ID : int32_t {};
// A gallery movie: 0..9.
enum MOVIE_ID : int32_t {};
// A gallery wallpaper: 0..999, the wallpaper record's own index.
enum WALLPAPER_ID : int32_t {};
// A scenario: the battles of the realm and its additional content, 0..255.
enum SCENARIO_ID : int32_t {};
// A dictionary word or war entry: 0..54, in the order of the dictionary
// data.
enum DICT_WORD_ID : int32_t {};
enum DICT_WAR_ID : int32_t {};
// A dictionary character entry, 0..814; the character list's category
// (0 all, 1..5 categories 0..4, 6 the officer kinds) and name initial
// (-1 all, 0..26).
enum DICT_CHARA_ID : int32_t {};
enum DICT_CHARA_CATEGORY_ID : int32_t {};
enum INITIAL_ID : int32_t {};
// The position row of the officer choosers' two-row tabs: 0 all, 1..10
// positions 0..9, 11..27 the pages of created officers.
enum DOMINY_CHARACTER_SELECT_LIST_TAB_ID : int32_t {};
// The face-template list's category: 0..2 the gender's three blocks of 20
// basic templates, 3 the additional ones.
enum PRESET_FILTER_CATEGORY_ID : int32_t {};
// A unit type 0..2,359 of the unit-type table; the officer editor's Ex
// list offers the officer's own slots among them.
enum UNITTYPE_ID : int32_t {};
// A weapon type 0..124 of the weapon-type table.
enum WEAPONTYPE_ID : int32_t {};
// A weapon: its record id 0..4,943.
enum WEAPON_ID : int32_t {};
// An equipment item: its row 0..127 of the equipment item table.
enum EQUIPITEM_ID : int32_t {};
// A stratagem: its row 0..127 of the stratagem tables; the lists offer the
// defined ones, 0..111.
enum STRATAGEM_ID : int32_t {};
// A costume of a person: 0..63.
enum COSTUME_ID : int32_t {};
// A scenario of the additional content, as the realm's scenario list of
// that content holds it.
enum CAMPAIGNSCENARIO_ID : int32_t {};
