// src/shell/shop.h - the shop for the diamonds: looks beyond the free skins (outfits, hats, trails),
// designer data in assets/looks/shop.json, bought with the stored "DIAMONDS" and worn by the
// player's leaders and the meter runner in every level.
//
// What the player owns and wears lives in the progress store under keys of its own, next to the
// progress keys (which the shop never writes but "DIAMONDS"): "OWNED<id>" is 1 for an item bought,
// "WORNOUTFIT", "WORNHAT" and "WORNTRAIL" hold the id of the item worn of that kind (0: none). An
// item's id is the designer's and never changes, so a store stays right when the catalogue grows.
// A purchase is one store transaction: the diamonds paid, the item owned and worn, all or nothing.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "characters/character_renderer.h"
#include "platform/core/math.h"
#include "platform/core/result.h"
#include "platform/render/components.h"
#include "platform/scene/fields.h"
#include "platform/services/progress_store.h"
#include "platform/ui/widgets.h"

namespace shell {

enum class ShopKind { Outfit, Hat, Trail };
inline constexpr int kShopKinds = 3;

struct ShopItem {
    int id = 0;   // 1 or more, unique in the catalogue
    std::string name;   // on its card
    ShopKind kind = ShopKind::Outfit;
    int price = 0;   // diamonds, 1 or more
    platform::Color color{1, 1, 1, 1};   // the card's swatch; a trail's colour
    // Overlays of assets/looks/characters.json laid over the skin: "" leaves that character as it is.
    std::string leaders, runner;
};

struct ShopCatalogue {
    std::vector<ShopItem> items;   // in the order the shop shows them
    const ShopItem* find(int id) const;
    const ShopItem* cheapest() const;   // the first of the lowest price; null when empty
};

// Reads a catalogue; a fault names the file and the item and field.
platform::Result<ShopCatalogue> loadShopCatalogue(const std::filesystem::path& file);
// assets/looks/shop.json, read on first use. A bad or missing file is said once and the shop is
// empty: the game plays on with the free skins.
const ShopCatalogue& shopCatalogue();
// Replaces the catalogue in use (tests).
void useShopCatalogue(ShopCatalogue catalogue);

namespace shop {

std::string ownedKey(int id);   // "OWNED7"
const char* wornKey(ShopKind kind);   // "WORNOUTFIT", "WORNHAT", "WORNTRAIL"

bool owns(const platform::ProgressStore& store, int id);
int wornId(const platform::ProgressStore& store, ShopKind kind);   // 0: none

enum class Purchase { Bought, AlreadyOwned, TooFewDiamonds };
// Pays the price from "DIAMONDS" and owns and wears the item, in one transaction. A store whose
// file refuses the write keeps it in memory and stores it all with the next write it takes.
Purchase buy(platform::ProgressStore& store, const ShopItem& item);
// Wears an owned item (its kind's other item comes off), or takes it off when it is worn.
void toggleWorn(platform::ProgressStore& store, const ShopItem& item);

enum class Wearer { Leaders, Runner };
// The overlays the player's characters wear, outfit first: read again only when the store changes.
const std::vector<std::string>& wornOverlays(Wearer wearer);
// The worn trail's colour, if a trail is worn.
std::optional<platform::Color> wornTrail();
// Goes up each time what is worn changes (never 0): code that dressed many characters dresses
// them again only then.
std::uint64_t wornVersion();
// Dresses one of the player's characters in what is worn now; writes only what changed.
void dress(characters::CharacterRenderer& character, Wearer wearer);

}   // namespace shop

// The shop: a panel opened from the start screen and closed with one tap. Before the panel is
// first shown it lays out a card per catalogue item, clones of `cardTemplate` under its parent.
// The open button goes away for good once the level begins or ends.
class ShopPanel : public platform::Behaviour {
public:
    platform::Ref<platform::SceneObject> panel;   // inactive until opened
    platform::Ref<platform::SceneObject> openButton;
    platform::Ref<platform::SceneObject> cardTemplate;   // inactive, carries a ShopItemCard
    platform::Vec2 firstCard{0, 0};   // offset of the first card, reference pixels
    platform::Vec2 cardStep{250, 170};   // from one card to the next across, and down a row
    int columns = 2;
    template <class V> void fields(V& v) {
        v("panel", panel);
        v("openButton", openButton);
        v("cardTemplate", cardTemplate);
        v("firstCard", firstCard);
        v("cardStep", cardStep);
        v("columns", columns);
    }
    template <class V> static void operations(V& v) {
        v("openTheShop", &ShopPanel::openTheShop);
        v("closeTheShop", &ShopPanel::closeTheShop);
    }
    std::string sceneProblem() const;

    void openTheShop();
    void closeTheShop();
    bool isOpen() const { return panel && panel->activeSelf(); }

    void update() override;

private:
    void layOutCards();
    bool laidOut_ = false;
    bool wasOpen_ = false;   // at the end of the last frame
};

// A card of the shop: the item's swatch, name and price, or whether it is owned or worn. A press
// buys the item, or wears or takes off an owned one.
class ShopItemCard : public platform::Behaviour {
public:
    int item = 0;   // the item's id; set by the panel on each card it lays out
    platform::Ref<platform::ui::Image> background;
    platform::Ref<platform::ui::Image> swatch;
    platform::Ref<platform::ui::Text> nameText;
    platform::Ref<platform::ui::Text> priceText;
    platform::Ref<platform::SceneObject> priceIcon;   // shown beside a price, not beside OWNED
    platform::Color wornColor{0.21f, 0.78f, 0.35f, 1};
    platform::Color ownedColor{0.3f, 0.5f, 0.95f, 1};
    platform::Color forSaleColor{1, 1, 1, 0.16f};
    platform::Color tooDearColor{0, 0, 0, 0.35f};
    template <class V> void fields(V& v) {
        v("item", item);
        v("background", background);
        v("swatch", swatch);
        v("nameText", nameText);
        v("priceText", priceText);
        v("priceIcon", priceIcon);
        v("wornColor", wornColor);
        v("ownedColor", ownedColor);
        v("forSaleColor", forSaleColor);
        v("tooDearColor", tooDearColor);
    }
    template <class V> static void operations(V& v) { v("onPressing", &ShopItemCard::onPressing); }

    void onPressing();
    void update() override;
};

}   // namespace shell
