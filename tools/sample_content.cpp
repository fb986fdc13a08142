// The sample book's text and tables: a short novel about a mapmaker who sails after her missing
// father, written for this program.
#include "tools/internal/sample_content.h"

namespace tavlen::tools::seed_demo {

// Builds the manuscript as parts, chapters and scenes, nested in reading order. A chapter gives
// its title, then its own paragraphs, then its scenes, and here it fills just one of the two
// lists. In each part the first and third chapters hold text directly, while the second and fourth
// hold two scenes. That makes twelve chapters and twelve scenes. The {} in front of a list of
// scenes holds the place of the text, since values are matched to fields by position.
const std::vector<PartSpec>& draft_parts() {
  // Neighbouring string literals join into one, and a comma is what ends a paragraph, so "A City
  // of Lines" has four paragraphs spread over many more source lines. Leave out a comma and two
  // paragraphs run together without a word from the compiler; leave out the space that closes a
  // piece and two words are glued. The text holds curly quotes and apostrophes directly, so the
  // source must be read as UTF-8, where each of these marks takes three bytes.
  static const std::vector<PartSpec> parts = {
      {"Part One: The Old Maps",
       {
           {"A City of Lines",
            {"Port Callow was a city drawn in lines before it was ever built in stone. Isla Voss had learned that as a "
             "child, sitting under her father’s drafting table while he inked the harbor walls, the ropewalks and the "
             "crooked stairs that climbed from the fish market to the chapel of the drowned. Every street she walked "
             "now had first been a stroke of his pen.",
             "She worked in his shop on Lantern Row because no one had told her to stop. The commissions still came, "
             "addressed to Master Voss, and she answered them in a hand so close to his that the harbor office never "
             "noticed the difference. Soundings for the new breakwater. A survey of the salt flats east of the "
             "lighthouse. A chart of the northern approach, corrected for the sandbar that moved each spring.",
             "Tonight she was finishing the last one he had accepted before he sailed, a map of the old quarter for the "
             "guild’s archive. The lamp hissed. Outside, the tide was turning, and she could hear the hulls knocking "
             "together along the quay like slow wooden bells.",
             "When she lifted the pen from the final line, the city lay complete in front of her, every alley and "
             "cistern in its place. It was the best work she had ever done, and there was no one left to show it to."},
            {}},
           {"The Unfinished Coast",
            {},
            {{"The Last Delivery",
              {"The guild hall stood at the top of Chart Street, its doors carved with compass roses that had worn smooth "
               "under a century of hands. Isla carried the rolled map under her arm, wrapped in oilcloth against the "
               "drizzle, and waited on the bench outside the archivist’s room for almost an hour before anyone called "
               "her name.",
               "Archivist Pell unrolled the map across his desk and weighed the corners with brass ingots. He studied it "
               "for a long time, tracing the lines of the old quarter with one finger that never quite touched the "
               "paper. “Your father’s hand,” he said at last, “has grown very steady for a man who has been gone four "
               "months.”",
               "Isla said nothing. Pell signed the receipt, counted out the fee in worn silver and slid both across the "
               "desk without looking at her. “This will be the last commission the guild sends to Lantern Row,” he "
               "said. “You understand. Without a licensed master, we cannot accept the work.” She took the coins and "
               "thanked him, because her father had taught her to."}},
             {"What the Tide Keeps",
              {"On the way home she went down to the tide steps, where the harbor water rose and fell against stone worn "
               "green. It was low tide, and the lowest steps stood bare, crusted with weed and the small white shells "
               "the children collected.",
               "Her father used to bring her here to read the water. He said the tide kept its own records, older than "
               "any guild’s, and that a patient surveyor could learn to read them.",
               "She sat on the dry steps until the water came back. She did not know what she was waiting for. When the "
               "sea touched her boots, she stood and climbed toward the lamps."}}}},
           {"The Empty Berth",
            {"The Marrow Gull had sailed from berth nineteen, and berth nineteen was empty still. Isla went there every "
             "morning before she opened the shop, as if the ship might have slipped back in the night without anyone "
             "noticing.",
             "The harbormaster’s men had stopped greeting her. The dockhands looked away. Only old Toby Ashgrove, who "
             "mended nets at the end of the pier and had known her since she was small enough to ride on his "
             "shoulders, still lifted a hand when she passed. This morning he set down his needle and waited for her to "
             "reach him.",
             "“They’ve written him off,” he said. “Heard it in the Lamp and Anchor last night. The guild’s closing his "
             "license at the next sitting, and the harbor office is letting his berth to a grain merchant from the "
             "south.” He looked at her with his watery, kind eyes. “I’m sorry, girl. I thought you ought to hear it "
             "from someone who liked him.”",
             "Isla looked at the black water where the Marrow Gull had been. There was a rope still tied to the iron "
             "ring, cut short and frayed at the end, swaying a little with the swell. Someone had left in a hurry, and had not wanted to be seen leaving."},
            {}},
           {"A Name on the Manifest",
            {},
            {{"The Harbor Register",
              {"The harbor register was kept in a locked cabinet behind the clerk’s counter, and the clerk was fond of "
               "cakes. Isla brought him a box of them from the bakery on Sallow Lane, and while he ate, she asked to see "
               "the departures for the last week of autumn.",
               "The entry for the Marrow Gull was where it should be: master Edrin Voss, bound for the eastern banks, "
               "crew of six. But beneath it, in a different ink, someone had added a second line.",
               "Passage arranged aboard the Gull’s Debt, Captain R. Vane, destination not recorded. The date was two "
               "days after her father had sailed. She read it three times before she was sure it said what it said."}},
             {"Captain Vane",
              {"The Gull’s Debt was moored at the far end of the smugglers’ quay, where the lamps were fewer and the "
               "questions fewer still. She was a narrow, low ship painted the gray of wet slate, and the man leaning "
               "against her rail watched Isla come down the quay as if he had been expecting her for some time.",
               "“You’ll be the mapmaker’s girl,” he said.",
               "“I’m a mapmaker,” Isla said. “My father’s name is in the register. You took him somewhere two days after "
               "his own ship sailed. I want to know where.”",
               "Captain Rourke Vane considered her with pale, unhurried eyes. He was tall and lean and weathered, and he "
               "had the stillness of a man used to waiting out storms. “I took him where he paid me to take him,” he "
               "said. “That’s the whole of my trade.”",
               "“Then I’ll pay you to take me to the same place.”",
               "He laughed, not unkindly. “You couldn’t afford the first mile of it. But I’ll tell you what. Your father "
               "left a debt aboard this ship, and I’ve a mind to see it settled. Come back at dawn with your "
               "instruments. We sail on the ebb.”"}}}},
       }},
      {"Part Two: The Salt Road",
       {
           {"Out Past the Lightships",
            {"The Gull’s Debt slipped out of Port Callow in the gray hour before sunrise, running dark past the harbor "
             "chain. Isla stood at the stern and watched the city she had drawn so many times shrink into a smudge of "
             "smoke and slate, then into nothing at all.",
             "The lightships marked the edge of the charted sea, three old hulks anchored in a line with lanterns "
             "burning on their masts. Every map in her father’s shop ended there. Beyond them the guild’s charts showed "
             "only open water and a printed warning: soundings unreliable, proceed at the master’s risk.",
             "As they passed the last lightship, Vane came aft and stood beside her. “From here on,” he said, “we sail "
             "by what the sea tells us, not by what the guild prints.” He handed her a logbook bound in sharkskin. “Your "
             "father kept this for me. You can keep it now. Write down everything.”"},
            {}},
           {"Sister Maret's Charts",
            {},
            {{"The Ballast Hold",
              {"On the third night Isla could not sleep, and she went below to find the source of a sound that had "
               "troubled her since they left port: a dull knocking, regular as a heartbeat, somewhere beneath the deck.",
               "She found it in the ballast hold. Among the stones and lead pigs that kept the ship upright, someone had "
               "wedged a sea chest, and the chest shifted with every roll of the hull.",
               "The lock was a simple one. Inside, wrapped in waxed canvas, were charts, dozens of them, in a hand she "
               "knew better than her own. Her father’s coastlines. Her father’s soundings. And along the margins, in his "
               "small, careful script, notes about tides that matched no table she had ever seen.",
               "She heard footsteps on the ladder and closed the lid. When the lantern light found her, she was sitting "
               "on the ballast stones with her hands folded."}},
             {"Tidecraft",
              {"The footsteps belonged to Sister Maret, the ship’s only other passenger, a small gray woman who wore the "
               "salt-stained habit of the Tide Order and seldom spoke at meals or anywhere else. She looked at the chest, then at Isla, "
               "and sat down on the stones beside her.",
               "“Your father came to us three years ago,” Maret said. “He wanted to learn how to read the long tides, "
               "the ones that turn once in a lifetime. Most people think that is a story we tell novices. He did not.”",
               "She opened the chest again, took out the topmost chart and turned it toward the lantern. “These are not "
               "errors,” she said, touching the notes in the margin. “They are predictions. Your father worked out when "
               "the Unmade Coast would rise. And he was right. It is rising now.”"}}}},
           {"The Drowned Atlas",
            {"Vane kept his most valuable cargo in his own cabin, in a locked box bolted to the floor beneath his bunk. On "
             "the ninth day out he unlocked it in front of Isla and Maret and lifted out a book so swollen with seawater "
             "that its covers had warped into waves.",
             "“The Drowned Atlas,” Maret said softly. “I thought it was lost with the guild’s first fleet, along with everyone aboard.”",
             "“It was,” said Vane. “Your father found it. He paid me in pages.” He opened it with great care. The paper "
             "had dried stiff and brown, and many leaves were fused together, but here and there a coastline showed "
             "through the stains, drawn by surveyors dead for two hundred years. One of those coastlines appeared on no "
             "modern chart. It curved out of the open sea east of the Salt Road, a long hook of headlands and inlets, "
             "every bay named in a faded, ornamental script.",
             "Isla laid her father’s newest chart beside it. The lines matched almost exactly. Where they differed, her "
             "father had been more precise. She traced the hook of the coast with one finger. She found that she was proud of him, and then, a moment later, afraid."},
            {}},
           {"A Storm With No Name",
            {},
            {{"The Falling Glass",
              {"The barometer in the chartroom began to fall on the morning of the fourteenth day, and it did not stop. "
               "Isla noticed first, because she had checked it every hour since the lightships.",
               "Vane tapped the glass twice, frowned and ordered the topsails reefed. The sky was a clear, innocent blue. "
               "The sea was flat as a plate.",
               "“There’s nothing out there,” Isla said, looking at the empty horizon.",
               "“There’s always something out there,” said Vane. “The glass sees it before we do. Get your father’s "
               "charts below and lash that chest down. By nightfall you’ll wish you had never learned to read a "
               "barometer.”"}},
             {"What Vane Doesn't Say",
              {"The storm came out of a clear sky and lasted two days. Isla spent most of it in the chartroom, wedged "
               "between the table and the bulkhead, holding the chest shut while the ship climbed walls of water and fell "
               "down the other side.",
               "On the second night Vane came down, soaked and hollow-eyed, and sat across from her. For a long time he "
               "said nothing at all.",
               "“You knew,” Isla said. “You knew this storm would come. My father’s notes predicted it. You’ve read "
               "them.”",
               "He did not deny it. He looked at the chest, and something crossed his face that she could not name: "
               "regret, perhaps, or calculation. “Get some sleep,” he said at last, and went back up into the "
               "weather."}}}},
       }},
      {"Part Three: The Unmade Coast",
       {
           {"Land That Isn't There",
            {"On the morning of the eighteenth day the storm blew itself out, and the lookout began to shout. Isla "
             "climbed to the deck and saw it: a coastline where no coastline should be, black cliffs streaked with salt, "
             "rising out of a sea that was empty on every chart in Port Callow.",
             "The land was still wet. Weed hung from the clifftops like torn banners, and the beaches were littered with "
             "fish that had not had time to rot. Gulls wheeled over it in their thousands, screaming. Nothing on it looked as though it belonged to the world Isla knew.",
             "Maret stood at the rail with her hands clasped and her lips moving. Vane stood at the wheel with his eyes "
             "narrowed. Isla held her father’s chart up against the real thing, and the headlands fell into place one "
             "by one, exactly where he had drawn them."},
            {}},
           {"Her Father's Hand",
            {},
            {{"The Cairn of Instruments",
              {"They landed in a narrow inlet that her father’s chart called Patience Cove. A short climb above the "
               "beach, on a shelf of bare rock, someone had built a cairn of stones higher than a man, too carefully stacked to be a fisherman’s.",
               "It was not made only of stones. Wedged between them were instruments: a theodolite with its lens "
               "cracked, a brass sextant green with verdigris, chains and plumb lines and a surveyor’s level, all "
               "arranged as if on display. Isla knew every one of them. She had cleaned them as a child, every Sunday, "
               "on the floor of the shop on Lantern Row.",
               "“He left them for you,” Maret said quietly. “He knew you would come.” Isla put her hand on the cold "
               "brass and could not answer. Behind her, the tide had already begun to climb."}},
             {"The Voss Compass",
              {"At the top of the cairn, under a flat capstone, lay the one instrument her father would never have left "
               "behind: the Voss compass, his grandfather’s work, its needle floating in oil beneath a crystal.",
               "Isla lifted it out. The needle did not point north. It swung slowly, as if searching, and then settled "
               "on a line running inland, toward a gap in the cliffs.",
               "“That isn’t magnetic,” Vane said, looking over her shoulder. There was an edge in his voice she had not "
               "heard before.",
               "“No,” said Isla. “It was never meant to be. He tuned it to find the thing he was looking for, and now "
               "it’s pointing the way he went.” She closed the lid and stood. “We follow it. Now, before the tide "
               "turns.”"}}}},
           {"What Vane Wanted All Along",
            {"They were halfway to the gap in the cliffs when Vane stopped walking.",
             "“This is far enough,” he said. His hand rested on the pistol at his belt, not drawn, only resting. “Give "
             "me the compass, Isla. And the charts. All of them.”",
             "Maret stepped between them, but Vane did not look at her. He looked at Isla, and his face was tired rather "
             "than cruel. “Your father owed me for passage, for silence, and for a ship I lost hiding him from the "
             "guild,” he said. “A coast that rises once in a lifetime is worth more than every salt mine on the Road. "
             "Whoever holds the only true chart can sell the right to land here for a fortune. That was our bargain. He "
             "broke it when he sailed on without me.”",
             "“So you brought me here to finish it,” Isla said. Her voice did not shake, which surprised her.",
             "“I brought you here because you were the only one who could read his charts.” Vane held out his hand. "
             "“Don’t make this harder than it is.”"},
            {}},
           {"The Line She Draws",
            {},
            {{"Her Father",
              {"Edrin Voss came out of the gap in the cliffs before anyone could move. He was thinner than she "
               "remembered, his silver-gray hair long and wild, his coat white with salt, but he walked like a man who "
               "knew exactly where he was going.",
               "“Rourke,” he said mildly, “you always did hate waiting.”",
               "Vane’s hand dropped from the pistol. Isla did not remember crossing the rocks, only that she was "
               "suddenly holding her father, that he smelled of smoke and seaweed and ink, and that he was laughing and "
               "weeping at the same time, as if he could not choose between them.",
               "“I couldn’t come back,” he said into her hair. “The tide that raised this coast would have drowned the "
               "ship on the way home. I had to wait for it to turn. I knew you would read the charts. I knew you would "
               "come. I am so sorry, Isla. I left you alone with all of it, and you finished the work anyway.”"}},
             {"The Last Map",
              {"They spent the last four days of the long tide surveying the Unmade Coast together, father and daughter, "
               "while Maret recorded the water and Vane, sullen, then grudging, then almost cheerful, rowed them from "
               "cove to cove.",
               "Isla drew the final chart herself. Her father stood behind her and did not correct a single line. When "
               "she finished, he only nodded, the way he used to when she was small.",
               "On the last evening, when the water had already begun to climb the beaches and the cliffs had started "
               "to groan, she held the finished map over the lantern flame. Vane shouted. Her father caught his arm.",
               "“No one will sell this place,” Isla said, “and no guild will license it. The tide keeps its own records. "
               "It can keep this one.” She let the paper burn down to her fingers and dropped the ash into the sea.",
               "The Gull’s Debt sailed at dawn. Behind them the coast went down into the water the way it had risen, "
               "headland by headland, until only the gulls marked where it had been. Isla stood at the stern and "
               "watched it go, and found that she did not need to draw it. She would remember every line."}}}},
       }},
  };
  // The list is a function static: the first call builds it and later calls hand back the same
  // one. C++ makes other threads that arrive during that first call wait until it is ready, so no
  // lock is needed here. Building it on demand also frees it from the order in which globals of
  // different source files are set up. The tables below are held in the same way.
  return parts;
}

// Gives the working notes kept beside the manuscript, each as a title, a kind and a list of
// paragraphs. The kind is "note" in all four rows, yet it is still written out, because trashed()
// fills the same row type with other kinds. The notes discuss the plot of draft_parts(), such as
// the burning of the map in the last scene, so a change to the story there can leave them out of
// step.
const std::vector<TextSpec>& notes() {
  // The rows hold four, two, two and three paragraphs, so code that lays them out can't count on a
  // fixed number. The timeline counts years from the present as 0: open war starts in Year -31 and
  // ends in Year -12, which is nineteen years. Both its title and that final year are quoted again
  // in trashed(), where an older version is said to differ from this one, so a new date has to be
  // entered in both places.
  static const std::vector<TextSpec> list = {
      {"Timeline of the Salt Wars",
       "note",
       {"Year -40: The salt mines of the eastern hills are claimed by two rival houses, and the first armed caravans "
        "appear on the Salt Road.",
        "Year -31: Open war. Port Callow closes its harbor to both sides and grows rich selling maps of the safe routes.",
        "Year -12: The war ends in stalemate after a great storm destroys both fleets at once. The guild gains its "
        "charter.",
        "Year 0 (present): Edrin Voss disappears. The truce still holds, but the mines are failing and both houses "
        "are hungry again."}},
      {"POV & Tense Rules",
       "note",
       {"The whole book stays in close third person on Isla, past tense. The reader knows only what she sees, hears or "
        "works out, and nothing about her father’s fate arrives before she finds it. No scene shows Vane alone.",
        "Exception under consideration: a short prologue from Edrin’s point of view on the night he sails. It would add "
        "dread but might give away too much. Decide after the second draft."}},
      {"Themes to Revisit in Revision",
       "note",
       {"Inheritance: what Isla owes her father’s work and what she owes herself. Every chapter in Part One should show "
        "her choosing his way of doing things, so that burning the map at the end reads as her first truly "
        "independent act.",
        "Records and truth: the guild’s register, the tide tables, the atlas, the logbook. Whoever keeps the record "
        "decides what is real. Strengthen this in the harbor scenes."}},
      {"Beta Reader Questions — Round 2",
       "note",
       {"When did you first suspect that Vane wanted the coast for himself, and did the reveal feel earned or abrupt? "
        "Please mark the page where your suspicion started.",
        "Sister Maret explains the long tides in the ballast hold. Was her explanation clear enough that you understood "
        "why the coast rises, or did you need more? Was any of it too much?",
        "The ending has Isla burn the only true map. Did that choice feel true to the character you had followed for "
        "the whole book, or did it feel like a choice the author made for her?"}},
  };
  // Callers get a reference to a const list, so they can't add, drop or reorder rows through it;
  // code that wants its own variant has to copy the vector first. As the list never changes size
  // once built, pointers and references to its rows stay good until statics are destroyed at
  // program exit.
  return list;
}

// Gives three research articles in the form of web pages: a title, the research folder it belongs
// to, a path and the paragraphs of the body. The path begins with a slash and has neither scheme
// nor host, so code that needs a full address has to put those in front. The body is plain text
// without markup, one string for each paragraph, and each page has three of them.
const std::vector<WebPageSpec>& web_pages() {
  // The pages speak from within the story's world and needn't agree with its characters. The last
  // one says that no harbor authority accepts a tidal cycle longer than nineteen years, while
  // Sister Maret, in the scene "Tidecraft", speaks of tides that turn once in a lifetime. The plot
  // rests on that difference, so making the page agree with her would take away what it adds.
  static const std::vector<WebPageSpec> list = {
      {"Cartography in the Age of Sail",
       ResearchFolder::historical,
       "/wiki/cartography-age-of-sail",
       {"In the age of sail a reliable chart was worth more than the ship that carried it. Surveyors measured "
        "coastlines with chain, compass and sextant, and every sounding cost patient work.",
        "The great cartography guilds grew powerful by controlling who could publish charts. A licensed master’s seal "
        "made a map acceptable to courts and insurers, and unlicensed maps were seized.",
        "Historians argue that the guilds shaped trade as much as any navy, deciding which harbors appeared on charts "
        "and which quietly vanished."}},
      {"The Salt Roads: Trade and Empire",
       ResearchFolder::historical,
       "/blog/salt-roads-trade-empire",
       {"Before refrigeration, salt preserved the fish, meat and butter that fed port cities through winter. Whoever "
        "controlled its supply controlled the price of survival.",
        "Along the coastal salt roads, salt served as currency. Sailors were paid in it, taxes were levied in it, and "
        "counterfeit salt was a hanging offence.",
        "Several regional wars began as disputes over a single mine or a single harbor. Most ended not in victory but "
        "in exhaustion, when storms, debt or disease left neither side able to continue the fight."}},
      {"Tidal Charts of the Southern Reach",
       ResearchFolder::world,
       "/reference/tidal-charts-southern-reach",
       {"Tide tables for the southern reach have been published for two centuries and are generally accurate to "
        "within a hand’s breadth at the harbor wall.",
        "A handful of older surveys, however, record anomalies: shoals that appear in one survey and vanish in the "
        "next, and soundings that match no known tide.",
        "No harbor authority acknowledges a tidal cycle longer than the familiar nineteen years. The odd surveys are "
        "dismissed as copying errors, though mariners still tell of land that comes and goes."}},
  };
  // Two pages go to the historical folder and one to the world folder. Together with
  // research_pdfs(), which puts one document in each, the historical folder gets three pieces and
  // the world folder two. Moving the third page to the other folder would leave the world folder
  // with a PDF but no web page.
  return list;
}

// Gives the research documents as a title, a folder and paragraphs. Unlike the rows of web_pages()
// they have no path, because nothing here stands for a place they came from. What the table holds
// is text and not PDF data, so whoever wants a PDF has to typeset it from these paragraphs. The
// first paragraph of each document says what the rest is about, and the later ones carry the
// facts.
const std::vector<ResearchPdfSpec>& research_pdfs() {
  // Both titles contain an em dash, and the second document's body has curly apostrophes, as in
  // "Vane’s route". A font used to draw them must cover those characters, and code that makes a
  // file name from a title has to cope with one outside ASCII. The glossary explains words the
  // draft relies on: the ballast hold where the charts are found, the lightships that end the
  // charted sea, and the falling glass before the storm.
  static const std::vector<ResearchPdfSpec> list = {
      {"Naval Rigging and Terminology — Reference Notes",
       ResearchFolder::historical,
       {"A short glossary of shipboard terms used in the manuscript, kept for consistency.",
        "Windward / leeward: windward is the side from which the wind blows; leeward is the sheltered side away from "
        "it. Ships shelter to leeward of land.",
        "Ballast hold: the lowest space in the hull, filled with stone, gravel or lead to keep the ship upright. Cargo "
        "hidden there is hard to find, because the ballast must be shifted by hand first.",
        "Lightship: a moored vessel carrying a lantern where no lighthouse can be built, marking shoals or a channel "
        "entrance. Its crew stays aboard for months.",
        "Barometer glass falling: a drop in air pressure that warns of bad weather hours before the sky changes. A "
        "fast fall means a hard blow."}},
      {"Coastal Trade Routes — Research Summary",
       ResearchFolder::world,
       {"Summary of distances between the port towns of the southern trade route, gathered for the crossing chapters.",
        "Large ports lie three to five days apart under sail. Smaller fishing harbors lie between them, often less "
        "than a day apart, with no customs house.",
        "A smuggler’s route uses the smaller ports: short hops, night landings and cargo carried overland around the "
        "customs towns. Vane’s route follows this pattern until the lightships.",
        "Note for the sequel: the guild never surveyed the eastern ports beyond the Salt Road. Keep their names and "
        "distances vague here so that they can be invented later."}},
  };
  // The documents differ in length, with five paragraphs in the first and four in the second, both
  // counts including the introduction. Glossary entries have no structure of their own: term and
  // meaning share one string with a colon between them, so a term can be set apart only by
  // searching the text for that colon.
  return list;
}

// Gives the discarded pieces of the book, in the same row type as notes(). Here the second value
// does real work: the three rows are a "chapter", a "note" and a "scene", one of each kind. A
// chapter in this list is flat text with a title, without the nested scenes it could have in
// draft_parts(), because the row type has room for paragraphs only.
const std::vector<TextSpec>& trashed() {
  // Each title carries a mark in brackets, "(cut)", "(OLD)" or "(unused)", which is part of the
  // text and not a separate flag. It also keeps the discarded timeline apart from the live one in
  // notes(): without "(OLD)" the two would have the same title and the same kind, and a search by
  // these two values could no longer tell them apart.
  static const std::vector<TextSpec> list = {
      {"Chapter 7 (cut) — The Storm That Wasn't",
       "chapter",
       {"Earlier draft: the storm arrives in one long chapter told in a single night, with Isla and Vane arguing on "
        "deck while the ship founders.",
        "Cut when the chapter was split into two scenes. Salvage the image of the falling glass."}},
      {"Timeline of the Salt Wars (OLD)",
       "note",
       {"Superseded by the timeline in Notes. This version ended the war in Year -15; the current timeline moves the "
        "end of the war to Year -12."}},
      {"Vane's Confession (unused)",
       "scene",
       {"Discarded version: Vane confesses everything to Isla in his cabin on the ninth night, the debt, the lost ship "
        "and the bargain.",
        "Dropped because it explained too much too early and left the cliffs with nothing to reveal."}},
  };
  // Every row has two paragraphs: what the piece contained, then why it went or what replaced it.
  // The reasons lean on the live text. The cut chapter points to the image of the falling glass,
  // which is now the scene "The Falling Glass", and the old timeline names Year -12, the end of
  // the war in notes(). Edits to either should be checked against these rows.
  return list;
}

// Gives the reference entries on the story's world: five characters, three locations, two items
// and two custom entries, grouped in that order. A row holds the type, the name, a list of other
// names and then the sections. plotlines() and events() point to an entry by repeating its name,
// so names have to stay unique here and a rename must be carried into both tables. They use the
// full name, "Captain Rourke Vane", and never another name such as "The Smuggler".
const std::vector<CodexEntrySpec>& codex_entries() {
  // A section is a heading with a list of fields, and a field is a label, a kind and a value. In
  // {{"Arc", "textarea", ...}} the inner braces make one field and the outer ones the list, so a
  // section with a single field still needs both pairs. Sections that an entry lacks are left out
  // and not given empty: Toby Ashgrove starts with Personality and has no Appearance. Code that
  // reads an entry should therefore find sections by heading and not by position.
  static const std::vector<CodexEntrySpec> list = {
      {"character",
       "Isla Voss",
       {"The Mapmaker's Girl"},
       {{"Appearance",
         {{"Hair", "text", "Dark brown, thick, and usually tied back with a length of drafting twine"},
          {"Eyes", "text", "Gray, her mother's"},
          {"Height", "text", "A little below average, though she stands straight enough that few people notice it"},
          {"Build", "text", "Slight but wiry from years of climbing harbor stairs"}}},
        {"Personality",
         {{"Personality", "textarea",
           "Precise, stubborn and quietly proud. She notices everything and says little, trusts measurements more than "
           "people, and hides her loneliness behind her work."}}},
        {"Motivation & Goals",
         {{"Motivation & Goals", "textarea",
           "To find her father and learn why he left, and to prove to the guild and to herself that her own work "
           "deserves a name of its own, not his."}}},
        {"Flaw / Inner Conflict",
         {{"Flaw / Inner Conflict", "textarea",
           "She cannot ask for help. She would rather finish a job alone and badly than admit she needs anyone, and she "
           "has built her life around his plans."}}},
        {"Arc",
         {{"Arc", "textarea",
           "From finishing her father's work in his name to making a choice that is wholly her own, even when it costs "
           "her the only true map."}}}}},
      {"character",
       "Edrin Voss",
       {"Master Voss"},
       {{"Appearance",
         {{"Hair", "text", "Silver-gray, usually in need of a trim"},
          {"Eyes", "text", "Brown"},
          {"Height", "text", "Tall, stooped from decades at a drafting table"},
          {"Build", "text", "Thin, with ink-stained hands and a surveyor's stride"}}},
        {"Personality",
         {{"Personality", "textarea",
           "Gentle, absent-minded and devoted to accuracy. He forgets meals but never a sounding, and keeps his promises "
           "to the sea better than those to people."}}},
        {"Backstory",
         {{"Backstory", "textarea",
           "Founded the cartography guild after the Salt Wars, then quarrelled with it over the long tides. He spent "
           "three years studying with the Tide Order before he sailed."}}}}},
      {"character",
       "Captain Rourke Vane",
       {"The Smuggler"},
       {{"Appearance",
         {{"Hair", "text", "Black, close-cropped"},
          {"Eyes", "text", "Pale gray, unhurried"},
          {"Height", "text", "Tall"},
          {"Build", "text", "Lean, weathered by years at sea"}}},
        {"Motivation & Goals",
         {{"Motivation & Goals", "textarea",
           "To recover what Edrin Voss owes him and to own the only true chart of the rising coast."}}},
        {"Flaw / Inner Conflict",
         {{"Flaw / Inner Conflict", "textarea",
           "He believes every bargain must be settled in full, even when settling it costs him everything he cares "
           "about."}}}}},
      {"character",
       "Sister Maret",
       {"The Tidekeeper"},
       {{"Appearance",
         {{"Hair", "text", "Gray, worn in a single braid"},
          {"Eyes", "text", "Dark"},
          {"Height", "text", "Short"},
          {"Build", "text", "Compact, unbothered by rough weather"}}},
        {"Personality",
         {{"Personality", "textarea",
           "Calm, dry and patient, with a teacher's habit of answering questions with better questions. She laughs "
           "rarely and never at the sea."}}},
        {"Backstory",
         {{"Backstory", "textarea",
           "Entered the Tide Order as a girl and spent forty years keeping its tide records. She taught Edrin Voss to "
           "read the long tides and has regretted it since."}}}}},
      {"character",
       "Toby Ashgrove",
       {},
       {{"Personality",
         {{"Personality", "textarea",
           "Kind, talkative and fond of rumors. He hears everything said in the Lamp and Anchor and repeats the parts "
           "he thinks will help."}}},
        {"Backstory",
         {{"Backstory", "textarea",
           "A net mender at the end of the pier for thirty years, and before that a deckhand on the guild's survey "
           "ships. He sailed twice with Edrin Voss and misses it still."}}}}},
      {"location",
       "Port Callow",
       {},
       {{"Description",
         {{"Type", "dropdown", "City"},
          {"Description", "textarea",
           "A harbor city of steep stairs, slate roofs and ropewalks, built on the charts of its own guild. Rich from "
           "the Salt Wars and nervous about the next."}}}}},
      {"location",
       "The Salt Road",
       {},
       {{"Description",
         {{"Type", "dropdown", "Trade Route"},
          {"Description", "textarea",
           "The coastal sea route along which salt travels from the eastern mines to the harbor cities. Beyond the "
           "lightships it is poorly charted and loved by smugglers."}}}}},
      {"location",
       "The Unmade Coast",
       {"The Drowning Shore"},
       {{"Description",
         {{"Type", "dropdown", "Coastline"},
          {"Description", "textarea",
           "A long hook of cliffs, coves and headlands that rises from the sea only at the crest of a tide cycle "
           "lasting a lifetime, then sinks again. Older charts record it; modern ones do not."}}}}},
      {"item",
       "The Voss Compass",
       {},
       {{"Description",
         {{"Type", "dropdown", "Instrument"},
          {"Description", "textarea",
           "A compass made by Edrin's grandfather, its needle floating in oil beneath a crystal. Edrin tuned it to point "
           "toward the Unmade Coast rather than north, and left it for Isla."}}}}},
      {"item",
       "The Drowned Atlas",
       {},
       {{"Description",
         {{"Type", "dropdown", "Book"},
          {"Description", "textarea",
           "A two-hundred-year-old atlas lost with the guild's first fleet and recovered, water-damaged, by Edrin Voss. "
           "It shows the Unmade Coast as the old surveyors saw it."}}}}},
      {"custom",
       "Tidecraft",
       {},
       {{"Overview",
         {{"Category", "text", "Magic System"},
          {"Notes", "textarea",
           "The Tide Order's art of reading long tidal cycles from old records, shell beds and the flight of seabirds. "
           "Not magic in the story's own terms, though outsiders call it that and the Order lets them."}}}}},
      {"custom",
       "The Salt Wars",
       {},
       {{"Overview",
         {{"Category", "text", "Historical Event"},
          {"Notes", "textarea",
           "A generation-long war between two houses over the eastern salt mines. It ended in stalemate after a great "
           "storm destroyed both fleets, and its truce is now failing."}}}}},
  };
  // Seven of the twelve entries have no other name and write {} in third place, which keeps the
  // sections in fourth. The shape goes with the type: locations and items have one section,
  // "Description", with a "dropdown" field and a "textarea" field, while custom entries call it
  // "Overview" and give their category as "text". Where a character has an Appearance, it lists
  // hair, eyes, height and build in that order. A new row fits in best by copying one of its own
  // type.
  return list;
}

// Gives the four threads of the plot as a title, a colour and, where there is one, the character
// it follows. The order of the rows matters, because events() names a plotline by its position,
// counted from 0: its 2 stands for "Vane's Debt". A row inserted at the front would shift that to
// "The Salt Road" without any error, so new plotlines belong at the end.
const std::vector<PlotlineSpec>& plotlines() {
  // The third value repeats the name of a character in codex_entries(), letter for letter. "The
  // Salt Road" has std::nullopt there, as it follows a route and not a person. That is not the
  // same as an empty string, which would be a name present but matching no entry. The words "The
  // Salt Road" are also the name of a location in the codex, so a plotline title must not be
  // looked up as if it were an entry.
  static const std::vector<PlotlineSpec> list = {
      {"Isla's Search", "#7c9e8a", "Isla Voss"},
      {"The Salt Road", "#c9a34e", std::nullopt},
      {"Vane's Debt", "#a8705f", "Captain Rourke Vane"},
      {"The Tide Order", "#6f8fae", "Sister Maret"},
  };
  // Three of the colours return in periods(): that of "Isla's Search" marks the Port Callow
  // period, that of "The Salt Road" the crossing, and that of "The Tide Order" the Unmade Coast.
  // Only the colour of "Vane's Debt" is used for a plotline alone. Nothing in the code ties the
  // equal values together, so changing one here leaves its partner there as it was.
  return list;
}

// Gives the sixteen events of the timeline in rising order of day. The values stand for title,
// description, first day, last day, plotline, codex names and chapter title, in that order. The
// last day, the plotline and the chapter may be absent. The first three events lie before the
// opening chapter and so name none, and the first two belong to no plotline either. Negative days
// come before the story starts, and no event uses day 0.
const std::vector<EventSpec>& events() {
  // The numbers are best read in a row that has all three: the storm's 27, 29, 1 means that it
  // starts on day 27, ends on day 29 and belongs to plotline 1, "The Salt Road". Both ends count,
  // which gives the three days its description speaks of. A missing last day marks an event of a
  // single day. A plotline of 0 is a real one, "Isla's Search", so code must ask whether a value
  // is present and not whether it is nonzero.
  static const std::vector<EventSpec> list = {
      {"The Salt Wars end in stalemate",
       "Two exhausted houses sign a truce in Port Callow after the great storm. The harbor city profits from being "
       "neutral ground.",
       -18, std::nullopt, std::nullopt, {"The Salt Wars", "Port Callow"}, std::nullopt},
      {"Edrin Voss founds the cartography guild",
       "With the war over, Edrin Voss persuades the harbor's surveyors to form a guild. Its charter makes licensed "
       "charts the only maps a court or insurer will accept.",
       -16, std::nullopt, std::nullopt, {"Edrin Voss", "Port Callow"}, std::nullopt},
      {"Edrin sails for the Unmade Coast",
       "Edrin leaves Port Callow on the Marrow Gull, then quietly moves to Vane's ship two days later, taking his "
       "instruments and his grandfather's compass and telling no one where he is going.",
       -1, std::nullopt, 0, {"Edrin Voss", "The Unmade Coast", "The Voss Compass"}, std::nullopt},
      {"Isla finishes her father's last commission",
       "Isla completes the map of the old quarter that her father accepted before he sailed. It is the finest work she "
       "has ever done, and there is no one left to show it to.",
       1, std::nullopt, 0, {"Isla Voss", "Port Callow"}, "A City of Lines"},
      {"The last delivery",
       "Isla delivers the map to the guild hall. The archivist pays her and tells her it is the last commission Lantern "
       "Row will get.",
       3, std::nullopt, 0, {"Isla Voss"}, "The Unfinished Coast"},
      {"The berth stands empty",
       "Toby Ashgrove tells Isla that the guild is closing her father's license for good.",
       5, std::nullopt, 0, {"Edrin Voss", "Port Callow"}, "The Empty Berth"},
      {"A name on the manifest",
       "Isla finds a second line in the harbor register: her father took passage on the Gull's Debt two days after his "
       "own ship sailed.",
       8, std::nullopt, 0, {"Isla Voss", "Edrin Voss"}, "A Name on the Manifest"},
      {"Isla strikes a bargain with Vane",
       "Isla finds Captain Vane on the smugglers' quay. He agrees to take her where he took her father, saying that her "
       "father left a debt aboard his ship.",
       9, std::nullopt, 2, {"Isla Voss", "Captain Rourke Vane"}, "A Name on the Manifest"},
      {"The Gull's Debt clears the lightships",
       "The Gull's Debt slips out of Port Callow before dawn and passes the last lightship into water no guild chart "
       "covers.",
       12, std::nullopt, 1, {"Captain Rourke Vane", "The Salt Road"}, "Out Past the Lightships"},
      {"Sister Maret's tide tables surface",
       "Isla finds her father's charts in the ballast hold, and Sister Maret explains that their margins predict the "
       "rising coast.",
       19, std::nullopt, 3, {"Sister Maret", "Tidecraft"}, "Sister Maret's Charts"},
      {"The Drowned Atlas is opened",
       "Vane opens the Drowned Atlas in his cabin. One of its lost coastlines matches Edrin's newest chart almost line "
       "for line, and Isla sees where they are going.",
       24, std::nullopt, 1, {"The Drowned Atlas", "Edrin Voss"}, "The Drowned Atlas"},
      {"A storm with no name",
       "A storm rises out of a clear sky and batters the Gull's Debt for two days and nights. The event spans three "
       "days on the timeline, from the first warning to the calm.",
       27, 29, 1, {"Captain Rourke Vane", "The Salt Road"}, "A Storm With No Name"},
      {"Landfall on the Unmade Coast",
       "After the storm, the Unmade Coast stands out of the sea exactly where Edrin's chart placed it, still dripping.",
       33, std::nullopt, 0, {"Isla Voss", "The Unmade Coast"}, "Land That Isn't There"},
      {"The cairn of instruments",
       "In Patience Cove, Isla finds a cairn built of her father's instruments, with the Voss Compass under its "
       "capstone.",
       35, std::nullopt, 0, {"Edrin Voss", "The Voss Compass"}, "Her Father's Hand"},
      {"What Vane wanted all along",
       "Halfway to the cliffs, Vane demands the compass and the charts, and reveals the bargain he made with Edrin for "
       "the rising coast.",
       37, std::nullopt, 2, {"Captain Rourke Vane", "The Unmade Coast"}, "What Vane Wanted All Along"},
      {"Isla draws the last map",
       "Reunited with her father, Isla surveys the coast in its last days, draws the final chart herself, and burns it "
       "as the tide returns so that no one can ever sell the place.",
       40, std::nullopt, 0, {"Isla Voss", "The Unmade Coast"}, "The Line She Draws"},
  };
  // The names and chapter titles are plain copies of strings in codex_entries() and draft_parts(),
  // down to the straight apostrophe in "Her Father's Hand"; a curly one would no longer be equal.
  // Position decides what a string means: in the row for day 24, "The Drowned Atlas" is first a
  // codex entry and then a chapter. Every chapter is named at least once, and "A Name on the
  // Manifest" twice. Of the codex entries, only Toby Ashgrove is linked to no event.
  return list;
}

const std::vector<PeriodSpec>& periods() {
  // Bounds lie off the event days, so no event sits on an edge. The bargain with Vane on day 9
  // falls inside 0.5 to 11, and the departure on day 12 inside 11.5 to 32. The storm, from 27 to
  // 29, stays within the crossing as a whole. Small gaps remain between the rows, for instance
  // from 11 to 11.5, and no event starts or ends in one of them.
  static const std::vector<PeriodSpec> list = {
      {"Before page one", -19, -0.5, "#9a9384"},
      {"Port Callow", 0.5, 11, "#7c9e8a"},
      {"The crossing", 11.5, 32, "#c9a34e"},
      {"The Unmade Coast", 32.5, 41, "#6f8fae"},
  };
  // The outer bounds leave a little room around the events: the first is on day -18 and the
  // periods start at -19, the last is on day 40 and they end at 41. An event added outside that
  // range, or moved past a bound between two periods, calls for new numbers here, as nothing works
  // them out from the events.
  return list;
}

// Gives four named looks, each with four colours and a whole number. Unlike most of the tables
// above, it refers to nothing in the story, and no other table here repeats its names, so rows can
// be added or renamed without touching the rest of the sample data. Each row sets every value
// itself; none falls back on a shared default.
const std::vector<PresetSpec>& presets() {
  // The colours are told apart by position alone. All are string literals, so the compiler would
  // not notice two of them changing places. A quick check is that the second colour is the
  // lightest in each row, as in "#2b1a0f", "#faf3e6" for the first preset. Each is written as a
  // hash sign and six lowercase hex digits, the form used in plotlines() and periods() as well.
  static const std::vector<PresetSpec> list = {
      {"Cozy Fantasy Print", "#2b1a0f", "#faf3e6", "#4a2c12", "#8a5a2b", 30},
      {"Minimalist Modern", "#1a1a1a", "#ffffff", "#111111", "#3b6ea5", 18},
      {"Classic Literary", "#1c1c2b", "#f7f5f0", "#0f0f1a", "#5b4636", 25},
      {"High Contrast Ebook", "#000000", "#ffffff", "#000000", "#000000", 20},
  };
  // Equal values within a row are allowed: "High Contrast Ebook" has black in three of its four
  // places and white in the second. Code that takes these rows must therefore not use a colour as
  // a key or drop repeated ones. The names do differ from row to row and are what tells the
  // presets apart.
  return list;
}

}  // namespace tavlen::tools::seed_demo
