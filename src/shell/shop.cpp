// src/shell/shop.cpp
#include "shell/shop.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/core/json_input.h"
#include "platform/core/log.h"
#include "platform/core/screen.h"
#include "platform/engine.h"
#include "platform/scene/scene_file.h"
#include "platform/tween/tween.h"
#include "shell/core_loop_ui.h"
#include "shell/haptic_manager.h"
#include "shell/progress_keys.h"

namespace shell {

using namespace platform;
using nlohmann::json;

// The pointer leads into the catalogue's own vector, so it must not be kept past a change of the
// items or a replaced catalogue. An unknown id gives null, which callers rely on to skip the item.
const ShopItem* ShopCatalogue::find(int id) const {
    auto it = std::find_if(items.begin(), items.end(), [&](const ShopItem& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
}

// The strict comparison keeps the earlier item on a tie: prices 50, 30, 30 give the second item.
const ShopItem* ShopCatalogue::cheapest() const {
    const ShopItem* best = nullptr;
    for (const ShopItem& i : items)
        if (!best || i.price < best->price) best = &i;
    return best;
}

namespace {

// Thrown by the parsing helpers below and turned into a failed Result by loadShopCatalogue, so a
// fault deep in one field needs no error return at each level.
struct BadItem {
    std::string message;
};

int positiveInt(const json& j, const std::string& where) {
    // The value is compared as a long long before it is narrowed to int, so 3000000000 is refused
    // here instead of wrapping. A number written as 5.0 is refused too, since JSON holds it as a
    // float.
    if (!j.is_number_integer() || j.get<long long>() < 1 || j.get<long long>() > 1000000000)
        throw BadItem{where + ": expected a whole number from 1 to 1000000000, not " + shownValue(j)};
    return j.get<int>();
}

std::string text(const json& j, const std::string& where) {
    if (!j.is_string()) throw BadItem{where + ": expected a text, not " + shownValue(j)};
    return j.get<std::string>();
}

Color colour(const json& j, const std::string& where) {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw BadItem{where + ": expected [r, g, b] in 0..1, not " + shownValue(j)};
    // Starts at 1 throughout so that a three-part colour comes out opaque: [1, 0.5, 0] gives 1,
    // 0.5, 0, 1.
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number() || j[i].get<double>() < 0 || j[i].get<double>() > 1)
            throw BadItem{where + ": expected [r, g, b] in 0..1, not " + shownValue(j)};
        c[i] = j[i].get<float>();
    }
    return {c[0], c[1], c[2], c[3]};
}

ShopKind kindOf(const json& j, const std::string& where) {
    const std::string k = text(j, where);
    if (k == "outfit") return ShopKind::Outfit;
    if (k == "hat") return ShopKind::Hat;
    if (k == "trail") return ShopKind::Trail;
    throw BadItem{where + ": expected \"outfit\", \"hat\" or \"trail\", not " + shownValue(j)};
}

// The first fault throws and drops what was read so far, so a caller gets either the whole
// catalogue or none of it.
ShopCatalogue parseCatalogue(const json& j) {
    if (!j.is_object() || !j.contains("items") || !j["items"].is_array())
        throw BadItem{"expected an object with a list \"items\""};
    ShopCatalogue out;
    std::set<int> ids;
    const json& items = j["items"];
    for (std::size_t n = 0; n < items.size(); ++n) {
        const std::string at = "items[" + std::to_string(n) + "]";
        const json& i = items[n];
        if (!i.is_object()) throw BadItem{at + ": expected an object"};
        ShopItem item;
        // The item's defaults can't show that a field was left out: a missing kind would pass for
        // an outfit. These flags record what the file really gave.
        bool hasId = false, hasName = false, hasKind = false, hasPrice = false;
        for (auto& [key, value] : i.items()) {
            const std::string where = at + "." + key;
            // Accepted with a value of any type, so designers can leave notes in an item.
            if (key == "comment") continue;
            if (key == "id") {
                item.id = positiveInt(value, where);
                hasId = true;
            } else if (key == "name") {
                item.name = text(value, where);
                hasName = true;
            } else if (key == "kind") {
                item.kind = kindOf(value, where);
                hasKind = true;
            } else if (key == "price") {
                item.price = positiveInt(value, where);
                hasPrice = true;
            } else if (key == "color") {
                item.color = colour(value, where);
            } else if (key == "leaders") {
                item.leaders = text(value, where);
            } else if (key == "runner") {
                item.runner = text(value, where);
            } else {
                // An unknown field is an error, so a misspelt optional one such as "colour" is
                // reported and not silently ignored.
                throw BadItem{where + ": unknown field (id, name, kind, price, color, leaders, runner)"};
            }
        }
        if (!hasId || !hasName || !hasKind || !hasPrice)
            throw BadItem{at + ": needs an id, a name, a kind and a price"};
        // insert reports false for an id already in the set. Ids have to be unique because the
        // store's keys and find go by id alone.
        if (!ids.insert(item.id).second) throw BadItem{at + ".id: " + std::to_string(item.id) + " is taken already"};
        out.items.push_back(std::move(item));
    }
    return out;
}

// The one catalogue that shopCatalogue and useShopCatalogue share. Empty means not read yet, which
// differs from a catalogue without items.
std::optional<ShopCatalogue>& catalogueInUse() {
    static std::optional<ShopCatalogue> catalogue;
    return catalogue;
}

}   // namespace

Result<ShopCatalogue> loadShopCatalogue(const std::filesystem::path& file) {
    std::string error;
    std::optional<json> j = readJsonFile(file.string(), error);
    if (!j) return fail("shop " + error);
    try {
        return parseCatalogue(*j);
    } catch (const BadItem& e) {
        return fail("shop " + file.string() + ": " + e.message);
    }
}

const ShopCatalogue& shopCatalogue() {
    std::optional<ShopCatalogue>& catalogue = catalogueInUse();
    if (!catalogue) {
        Result<ShopCatalogue> read = loadShopCatalogue(assetDir() / "looks" / "shop.json");
        if (read) {
            catalogue = std::move(read.value());
        } else {
            log::error(read.error() + "; the shop is empty");
            // An empty catalogue is stored after a failure, so later calls find a value and
            // neither read the file nor log again.
            catalogue.emplace();
        }
    }
    return *catalogue;
}

// Called before the first shopCatalogue, this keeps the asset file from being read at all. Item
// pointers taken from the former catalogue end here.
void useShopCatalogue(ShopCatalogue catalogue) { catalogueInUse() = std::move(catalogue); }

namespace shop {

std::string ownedKey(int id) { return "OWNED" + std::to_string(id); }

const char* wornKey(ShopKind kind) {
    switch (kind) {
        case ShopKind::Outfit:
            return "WORNOUTFIT";
        case ShopKind::Hat:
            return "WORNHAT";
        case ShopKind::Trail:
            return "WORNTRAIL";
    }
    // Reached only by a value outside the enum; each named kind returns above.
    return "WORNOUTFIT";
}

// Exactly 1 counts as owned; any other stored number does not.
bool owns(const ProgressStore& store, int id) { return store.getInt(ownedKey(id)) == 1; }

int wornId(const ProgressStore& store, ShopKind kind) {
    // Only an owned item of that kind is worn: a damaged or hand-edited store shows nothing.
    const int id = store.getInt(wornKey(kind));
    // An id the catalogue no longer has gives null here and so 0, the same answer as nothing worn.
    const ShopItem* item = shopCatalogue().find(id);
    return item && item->kind == kind && owns(store, id) ? id : 0;
}

Purchase buy(ProgressStore& store, const ShopItem& item) {
    // Ownership is tested before the price, so a second purchase of the same item costs nothing.
    if (owns(store, item.id)) return Purchase::AlreadyOwned;
    const int diamonds = store.getInt(keys::kDiamonds);
    if (diamonds < item.price) return Purchase::TooFewDiamonds;
    const std::string owned = ownedKey(item.id);
    // With 120 diamonds and a price of 50, this writes 70, the owned mark and the worn id
    // together. Each kind has a single worn key, so the new item replaces the one worn before. A
    // refused write is only logged, and the result is still Bought because the values hold in
    // memory.
    if (Result<void> r =
            store.setMany({{keys::kDiamonds, diamonds - item.price}, {owned, 1}, {wornKey(item.kind), item.id}});
        !r)
        log::warning("shop: " + item.name + " bought, kept in memory until the store takes writes: " + r.error());
    return Purchase::Bought;
}

void toggleWorn(ProgressStore& store, const ShopItem& item) {
    if (!owns(store, item.id)) return;
    // Compares with wornId and not the raw stored number; writing 0 takes the item off.
    store.setInt(wornKey(item.kind), wornId(store, item.kind) == item.id ? 0 : item.id);
}

namespace {
struct Worn {
    std::uint64_t readAt = 0;   // no store has revision 0
    std::uint64_t version = 1;
    std::vector<std::string> leaders, runner;
    std::optional<Color> trail;
    // Leaves out readAt and version: the comparison asks only whether the looks differ, not when
    // they were read.
    bool operator==(const Worn& o) const { return leaders == o.leaders && runner == o.runner && trail == o.trail; }
};

// Cached by the store's revision, so calls between two store changes cost one comparison. When
// only the diamonds change, the lists are rebuilt but come out equal and version 3 stays 3;
// putting on a hat makes it 4.
const Worn& worn() {
    static Worn w;
    const ProgressStore& store = Engine::current().store();
    if (w.readAt == store.revision()) return w;
    const Worn before = w;
    w = Worn{};
    w.readAt = store.revision();
    // The reset above put the version back to 1, so the old count is carried over before it may go
    // up.
    w.version = before.version;
    // This order is the order of the overlays in both lists: outfit, then hat, then trail.
    for (ShopKind kind : {ShopKind::Outfit, ShopKind::Hat, ShopKind::Trail}) {
        const ShopItem* item = shopCatalogue().find(wornId(store, kind));
        if (!item) continue;
        if (!item->leaders.empty()) w.leaders.push_back(item->leaders);
        if (!item->runner.empty()) w.runner.push_back(item->runner);
        if (kind == ShopKind::Trail) w.trail = item->color;
    }
    if (!(w == before)) ++w.version;
    return w;
}
}   // namespace

// The reference is to the cached list, whose contents change when a later call finds a new store
// revision. Copy it to keep it.
const std::vector<std::string>& wornOverlays(Wearer wearer) {
    return wearer == Wearer::Leaders ? worn().leaders : worn().runner;
}

std::optional<Color> wornTrail() { return worn().trail; }

std::uint64_t wornVersion() { return worn().version; }

void dress(characters::CharacterRenderer& character, Wearer wearer) {
    const std::vector<std::string>& overlays = wornOverlays(wearer);
    if (character.overlays != overlays) character.overlays = overlays;
    // No trail is expressed as a fully transparent colour, so taking a trail off also clears the
    // one set earlier.
    const Color trail = wornTrail().value_or(Color{0, 0, 0, 0});
    if (character.trailColor != trail) character.trailColor = trail;
}

}   // namespace shop

// ---- the panel and its cards -----------------------------------------------------------------------

std::string ShopPanel::sceneProblem() const {
    if (!panel) return "field 'panel': must name the shop's panel";
    // layOutCards uses the component of each clone without a check, so the template must carry it.
    if (!cardTemplate || !cardTemplate->getComponent<ShopItemCard>())
        return "field 'cardTemplate': must name an inactive card with a ShopItemCard";
    return "";
}

void ShopPanel::layOutCards() {
    if (laidOut_) return;
    // Set once and not reset, so reopening the panel adds no second set of cards, and a catalogue
    // replaced later does not change them.
    laidOut_ = true;
    World& world = World::current();
    const ShopCatalogue& catalogue = shopCatalogue();
    // Guards the division and remainder below against a column count of 0 or less.
    const int across = std::max(1, columns);
    for (std::size_t n = 0; n < catalogue.items.size(); ++n) {
        SceneObject& card = world.clone(*cardTemplate, cardTemplate->parent());
        card.setName("Card" + std::to_string(catalogue.items[n].id));
        // The card's image and its button move together.
        const int column = int(n) % across, row = int(n) / across;
        std::vector<ui::Widget*> widgets;
        card.getComponents(widgets);
        // With 2 columns and a step of 250 by 170, the item at index 3 lands in column 1, row 1:
        // firstCard plus (250, 170).
        for (ui::Widget* widget : widgets) widget->offset = firstCard + Vec2{cardStep.x * column, cardStep.y * row};
        // The id goes in before the card is activated, so the card can find its item from its
        // first update.
        card.getComponent<ShopItemCard>()->item = catalogue.items[n].id;
        card.setActive(true);
    }
}

void ShopPanel::openTheShop() {
    layOutCards();
    panel->setActive(true);
    if (HapticManager::instance) HapticManager::instance->playTheSoftHaptics();
}

void ShopPanel::closeTheShop() {
    panel->setActive(false);
    if (HapticManager::instance) HapticManager::instance->playTheSoftHaptics();
}

namespace {
// A press on a button of the start screen (a skin, the shop) is no start of the level; a press
// on the whole-screen surface of a meter level, or on no button at all, is.
bool pressOnASmallButton(Vec2 pointer) {
    std::vector<ui::Button*> buttons;
    World::current().findAll(buttons);
    return std::any_of(buttons.begin(), buttons.end(), [&](const ui::Button* b) {
        const ui::Rect r = b->rect();
        // Buttons at least nine tenths of the screen wide are left out: on a screen 1080 wide, the
        // limit is 972.
        return b->visible() && r.contains(pointer) && r.width < 0.9f * float(Screen::width);
    });
}
}   // namespace

void ShopPanel::update() {
    // Stays ahead of the early return, so the remembered state is refreshed every frame. The value
    // returned is last frame's, which tells a press that just closed the panel from one that
    // starts the level.
    const bool wasOpen = std::exchange(wasOpen_, isOpen());
    if (!openButton || !openButton->activeSelf()) return;
    // The shop belongs to the start screen: it goes once the level begins (a crowd walks, a runner
    // sets off) and once the level has ended. A press that closed the panel this frame begins nothing.
    const InputState& input = Engine::current().input();
    const bool begun = input.pointerPressed && !wasOpen && !isOpen() && !pressOnASmallButton(input.pointer);
    const bool ended = CoreLoopUi::instance && (CoreLoopUi::instance->hasWon || CoreLoopUi::instance->hasLost);
    if (begun || ended) openButton->setActive(false);
}

void ShopItemCard::onPressing() {
    const ShopItem* it = shopCatalogue().find(item);
    if (!it) return;
    ProgressStore& store = Engine::current().store();
    if (shop::owns(store, item)) {
        // The card first tests ownership, so a press on an owned item never reaches buy.
        shop::toggleWorn(store, *it);
    } else if (shop::buy(store, *it) == shop::Purchase::TooFewDiamonds) {
        // Returns before the haptics, so a refused purchase is felt only as the stronger shake.
        tween::shakeScale(object(), 0.2f, 0.15f, 12, 90, true);   // not yet: a shake, nothing paid
        return;
    }
    tween::shakeScale(object(), 0.1f, 0.2f, 10, 90, true);
    if (HapticManager::instance) HapticManager::instance->playTheSoftHaptics();
}

// Reads the store each frame, so a purchase or change of wear made on one card shows on the others
// without any message between them.
void ShopItemCard::update() {
    const ShopItem* it = shopCatalogue().find(item);
    if (!it) return;
    const ProgressStore& store = Engine::current().store();
    const bool owned = shop::owns(store, item);
    const bool wornNow = owned && shop::wornId(store, it->kind) == item;
    if (nameText) nameText->setText(it->name);
    if (priceText) priceText->setText(wornNow ? "WEARING" : owned ? "OWNED" : std::to_string(it->price));
    // The icon belongs on exactly when the item is not owned, so equal values mean it is in the
    // wrong state; otherwise setActive is not called.
    if (priceIcon && priceIcon->activeSelf() == owned) priceIcon->setActive(!owned);
    if (swatch) swatch->setColor(it->color);
    // The first match wins: worn, owned, affordable, too dear. The >= mirrors the test in buy, so
    // 50 diamonds show an item priced 50 as for sale, and buy accepts it.
    if (background)
        background->setColor(wornNow                                      ? wornColor
                             : owned                                      ? ownedColor
                             : store.getInt(keys::kDiamonds) >= it->price ? forSaleColor
                                                                          : tooDearColor);
}

}   // namespace shell
