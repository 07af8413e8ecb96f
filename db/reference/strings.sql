-- Texts the station shows, one row per text id, one column per language.
-- English is the fallback and is filled for every id. Format texts hold %s where the
-- station puts its one argument. Reloading this file updates the rows in place.
SET NAMES utf8mb4;

-- Header, buttons and menus
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(16, 'Log off', 'Abmelden', 'Afmelden', 'Se déconnecter', 'Wyloguj', 'Esci'),
(71, 'Close', 'Schließen', 'Sluiten', 'Fermer', 'Zamknij', 'Chiudi'),
(96, 'Name', 'Name', 'Naam', 'Nom', 'Imię i nazwisko', 'Nome'),
(120, 'Language', 'Sprache', 'Taal', 'Langue', 'Język', 'Lingua'),
(188, 'Save', 'Speichern', 'Opslaan', 'Enregistrer', 'Zapisz', 'Salva'),
(372, 'Member portal', 'Mitgliederportal', 'Ledenportaal', 'Espace membre', 'Portal członkowski', 'Area soci'),
(502, 'Delete points', 'Punkte löschen', 'Punten verwijderen', 'Supprimer des points', 'Usuń punkty', 'Elimina punti'),
(854, 'Synchronise', 'Synchronisieren', 'Synchroniseren', 'Synchroniser', 'Synchronizuj', 'Sincronizza'),
(890, 'Training status', 'Trainingsstatus', 'Trainingsstatus', 'Bilan d''entraînement', 'Status treningu', 'Stato allenamento'),
(891, 'Change activities', 'Aktivitäten ändern', 'Activiteiten wijzigen', 'Modifier les activités', 'Zmień aktywności', 'Cambia attività'),
(895, 'Training details', 'Trainingsdetails', 'Trainingsdetails', 'Détails des entraînements', 'Szczegóły treningów', 'Dettagli allenamenti'),
(899, 'Load onto Oxlet', 'Auf Oxlet laden', 'Naar Oxlet sturen', 'Charger sur l''Oxlet', 'Wgraj na Oxlet', 'Carica sull''Oxlet'),
(902, 'Main menu', 'Hauptmenü', 'Hoofdmenu', 'Menu principal', 'Menu główne', 'Menu principale'),
(1326, 'Add training', 'Training eintragen', 'Training toevoegen', 'Ajouter un entraînement', 'Dodaj trening', 'Aggiungi allenamento')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- Receiver, check-in and synchronisation (865 is shown directly followed by 870, so it ends with a blank; 871 and 884 take the member's full name for %s)
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(853, 'Welcome! Synchronise your Oxlet here.', 'Willkommen! Synchronisieren Sie hier Ihr Oxlet.', 'Welkom! Synchroniseer hier je Oxlet.', 'Bienvenue ! Synchronisez ici votre Oxlet.', 'Witamy! Tutaj zsynchronizujesz swój Oxlet.', 'Benvenuto! Sincronizza qui il tuo Oxlet.'),
(855, '1. Press the Synchronise button.', '1. Drücken Sie auf „Synchronisieren“.', '1. Druk op de knop Synchroniseren.', '1. Appuyez sur le bouton Synchroniser.', '1. Naciśnij przycisk Synchronizuj.', '1. Premi il pulsante Sincronizza.'),
(856, '2. Switch your Oxlet to sync mode.', '2. Schalten Sie Ihr Oxlet in den Sync-Modus.', '2. Zet je Oxlet in de sync-modus.', '2. Mettez votre Oxlet en mode synchronisation.', '2. Przełącz Oxlet w tryb synchronizacji.', '2. Metti il tuo Oxlet in modalità sincronizzazione.'),
(857, '3. Hold your Oxlet close to the receiver.', '3. Halten Sie Ihr Oxlet nah an den Empfänger.', '3. Houd je Oxlet dicht bij de ontvanger.', '3. Tenez votre Oxlet près du récepteur.', '3. Trzymaj Oxlet blisko odbiornika.', '3. Tieni il tuo Oxlet vicino al ricevitore.'),
(858, '4. Wait until your training status appears.', '4. Warten Sie, bis Ihr Trainingsstatus erscheint.', '4. Wacht tot je trainingsstatus verschijnt.', '4. Attendez l''affichage de votre bilan d''entraînement.', '4. Poczekaj, aż pojawi się Twój status treningowy.', '4. Attendi che compaia il tuo stato di allenamento.'),
(859, 'Questions? Our staff will be glad to help you.', 'Fragen? Unser Team hilft Ihnen gern.', 'Vragen? Onze medewerkers helpen je graag.', 'Des questions ? Notre équipe vous aide volontiers.', 'Masz pytania? Nasz personel chętnie pomoże.', 'Domande? Il nostro staff ti aiuta volentieri.'),
(861, 'Searching for the receiver...', 'Empfänger wird gesucht ...', 'Ontvanger wordt gezocht...', 'Recherche du récepteur...', 'Wyszukiwanie odbiornika...', 'Ricerca del ricevitore...'),
(862, 'No receiver found. Please check that the receiver is plugged in.', 'Kein Empfänger gefunden. Bitte prüfen Sie, ob der Empfänger angeschlossen ist.', 'Geen ontvanger gevonden. Controleer of de ontvanger is aangesloten.', 'Aucun récepteur trouvé. Vérifiez que le récepteur est branché.', 'Nie znaleziono odbiornika. Sprawdź, czy odbiornik jest podłączony.', 'Nessun ricevitore trovato. Controlla che il ricevitore sia collegato.'),
(863, 'Your Oxlet or member number is not known here. Please ask at the reception desk.', 'Ihr Oxlet oder Ihre Mitgliedsnummer ist hier nicht bekannt. Bitte wenden Sie sich an den Empfang.', 'Je Oxlet of lidnummer is hier niet bekend. Meld je bij de receptie.', 'Votre Oxlet ou votre numéro de membre n''est pas connu ici. Adressez-vous à l''accueil.', 'Twój Oxlet lub numer członkowski nie jest tu znany. Zgłoś się do recepcji.', 'Il tuo Oxlet o il tuo numero di socio non è registrato qui. Rivolgiti alla reception.'),
(864, 'Connecting to your Oxlet...', 'Verbindung zu Ihrem Oxlet wird hergestellt ...', 'Verbinding maken met je Oxlet...', 'Connexion à votre Oxlet...', 'Łączenie z Oxletem...', 'Connessione al tuo Oxlet...'),
(865, 'Your Oxlet was not found. ', 'Ihr Oxlet wurde nicht gefunden. ', 'Je Oxlet is niet gevonden. ', 'Votre Oxlet est introuvable. ', 'Nie znaleziono Twojego Oxletu. ', 'Il tuo Oxlet non è stato trovato. '),
(866, 'Check that your Oxlet is in sync mode.', 'Prüfen Sie, ob Ihr Oxlet im Sync-Modus ist.', 'Controleer of je Oxlet in de sync-modus staat.', 'Vérifiez que votre Oxlet est en mode synchronisation.', 'Sprawdź, czy Oxlet jest w trybie synchronizacji.', 'Controlla che il tuo Oxlet sia in modalità sincronizzazione.'),
(867, 'Hold your Oxlet close to the receiver.', 'Halten Sie Ihr Oxlet nah an den Empfänger.', 'Houd je Oxlet dicht bij de ontvanger.', 'Tenez votre Oxlet près du récepteur.', 'Trzymaj Oxlet blisko odbiornika.', 'Tieni il tuo Oxlet vicino al ricevitore.'),
(868, 'Make sure the battery of your Oxlet is not empty.', 'Achten Sie darauf, dass der Akku Ihres Oxlet nicht leer ist.', 'Zorg dat de batterij van je Oxlet niet leeg is.', 'Assurez-vous que la batterie de votre Oxlet n''est pas vide.', 'Upewnij się, że bateria Oxletu nie jest rozładowana.', 'Assicurati che la batteria del tuo Oxlet non sia scarica.'),
(869, 'If it still does not work, please ask our staff.', 'Wenn es weiterhin nicht klappt, fragen Sie bitte unser Team.', 'Lukt het nog steeds niet? Vraag het onze medewerkers.', 'Si cela ne fonctionne toujours pas, adressez-vous à notre équipe.', 'Jeśli nadal nie działa, poproś o pomoc personel.', 'Se ancora non funziona, chiedi al nostro staff.'),
(870, 'The station will try again in a few seconds.', 'Die Station versucht es in wenigen Sekunden erneut.', 'Het station probeert het over enkele seconden opnieuw.', 'La station réessaiera dans quelques secondes.', 'Stacja spróbuje ponownie za kilka sekund.', 'La stazione riproverà tra pochi secondi.'),
(871, '%s, no training programme was found for you. Please ask your coach.', '%s, für Sie wurde kein Trainingsprogramm gefunden. Bitte wenden Sie sich an Ihren Trainer.', '%s, er is geen trainingsprogramma voor je gevonden. Vraag het je coach.', '%s, aucun programme d''entraînement n''a été trouvé pour vous. Adressez-vous à votre coach.', '%s, nie znaleziono dla Ciebie planu treningowego. Zapytaj swojego trenera.', '%s, non è stato trovato alcun programma di allenamento per te. Chiedi al tuo allenatore.'),
(881, 'Synchronisation failed.', 'Synchronisierung fehlgeschlagen.', 'Synchronisatie mislukt.', 'La synchronisation a échoué.', 'Synchronizacja nie powiodła się.', 'Sincronizzazione non riuscita.'),
(882, 'Your Oxlet could not be reached after several attempts.', 'Ihr Oxlet war nach mehreren Versuchen nicht erreichbar.', 'Je Oxlet was na meerdere pogingen niet bereikbaar.', 'Votre Oxlet est resté injoignable après plusieurs tentatives.', 'Nie udało się połączyć z Oxletem po kilku próbach.', 'Il tuo Oxlet non è raggiungibile dopo diversi tentativi.'),
(883, 'For any questions, please ask our staff.', 'Bei Fragen wenden Sie sich bitte an unser Team.', 'Met vragen kun je terecht bij onze medewerkers.', 'Pour toute question, adressez-vous à notre équipe.', 'W razie pytań zwróć się do naszego personelu.', 'Per qualsiasi domanda rivolgiti al nostro staff.'),
(884, 'Welcome, %s!', 'Willkommen, %s!', 'Welkom, %s!', 'Bienvenue, %s !', 'Witaj, %s!', 'Benvenuto, %s!'),
(885, 'Your training data are being loaded.', 'Ihre Trainingsdaten werden geladen.', 'Je trainingsgegevens worden geladen.', 'Chargement de vos données d''entraînement.', 'Trwa wczytywanie Twoich danych treningowych.', 'Caricamento dei tuoi dati di allenamento.'),
(886, 'Keep your Oxlet near the receiver until your status appears.', 'Lassen Sie Ihr Oxlet beim Empfänger, bis Ihr Status erscheint.', 'Houd je Oxlet bij de ontvanger tot je status verschijnt.', 'Gardez votre Oxlet près du récepteur jusqu''à l''affichage de votre bilan.', 'Trzymaj Oxlet przy odbiorniku, aż pojawi się Twój status.', 'Tieni il tuo Oxlet vicino al ricevitore finché compare il tuo stato.'),
(887, 'Your new trainings have been read and the points credited.', 'Ihre neuen Trainings wurden gelesen und die Punkte gutgeschrieben.', 'Je nieuwe trainingen zijn ingelezen en de punten bijgeschreven.', 'Vos nouveaux entraînements ont été lus et les points crédités.', 'Nowe treningi zostały odczytane, a punkty zaliczone.', 'I tuoi nuovi allenamenti sono stati letti e i punti accreditati.'),
(888, 'No new points were found on your Oxlet.', 'Auf Ihrem Oxlet wurden keine neuen Punkte gefunden.', 'Er zijn geen nieuwe punten op je Oxlet gevonden.', 'Aucun nouveau point n''a été trouvé sur votre Oxlet.', 'Na Twoim Oxlecie nie znaleziono nowych punktów.', 'Nessun nuovo punto trovato sul tuo Oxlet.'),
(889, 'Choose what you would like to see.', 'Wählen Sie, was Sie sehen möchten.', 'Kies wat je wilt bekijken.', 'Choisissez ce que vous souhaitez consulter.', 'Wybierz, co chcesz zobaczyć.', 'Scegli cosa vuoi vedere.'),
(903, 'Your Oxlet has been set up for your current programme.', 'Ihr Oxlet wurde für Ihr aktuelles Programm eingerichtet.', 'Je Oxlet is ingesteld op je huidige programma.', 'Votre Oxlet a été configuré pour votre programme actuel.', 'Oxlet został skonfigurowany dla Twojego aktualnego programu.', 'Il tuo Oxlet è stato configurato per il tuo programma attuale.'),
(1093, 'Your training programme has ended. Please make an appointment for a new test.', 'Ihr Trainingsprogramm ist abgelaufen. Bitte vereinbaren Sie einen Termin für einen neuen Test.', 'Je trainingsprogramma is afgelopen. Maak een afspraak voor een nieuwe test.', 'Votre programme d''entraînement est terminé. Prenez rendez-vous pour un nouveau test.', 'Twój program treningowy dobiegł końca. Umów się na nowy test.', 'Il tuo programma di allenamento è terminato. Prenota un nuovo test.'),
(1556, 'Synchronising, please wait...', 'Synchronisierung läuft, bitte warten ...', 'Bezig met synchroniseren, even geduld...', 'Synchronisation en cours, veuillez patienter...', 'Trwa synchronizacja, proszę czekać...', 'Sincronizzazione in corso, attendere...'),
(1557, 'Looking for your Oxlet. Hold it close to the receiver.', 'Ihr Oxlet wird gesucht. Halten Sie es nah an den Empfänger.', 'We zoeken je Oxlet. Houd hem dicht bij de ontvanger.', 'Recherche de votre Oxlet. Tenez-le près du récepteur.', 'Szukamy Twojego Oxletu. Trzymaj go blisko odbiornika.', 'Ricerca del tuo Oxlet. Tienilo vicino al ricevitore.')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- Training status screen and the lines of the weekly summary
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(233, 'Start date', 'Startdatum', 'Startdatum', 'Date de début', 'Data rozpoczęcia', 'Data di inizio'),
(242, 'Weekly target', 'Wochenziel', 'Weekdoel', 'Objectif hebdomadaire', 'Cel tygodniowy', 'Obiettivo settimanale'),
(243, 'Points collected', 'Gesammelte Punkte', 'Verzamelde punten', 'Points obtenus', 'Zebrane punkty', 'Punti raccolti'),
(478, '% of target', '% vom Ziel', '% van doel', '% de l''objectif', '% celu', '% dell''obiettivo'),
(479, 'Time in zone', 'Zeit in der Zone', 'Tijd in zone', 'Temps dans la zone', 'Czas w strefie', 'Tempo in zona'),
(480, 'Calories (kcal)', 'Kalorien (kcal)', 'Calorieën (kcal)', 'Énergie (kcal)', 'Kalorie (kcal)', 'Calorie (kcal)'),
(481, 'Totals', 'Summen', 'Totalen', 'Totaux', 'Sumy', 'Totali'),
(482, 'So far', 'Bisher', 'Tot nu toe', 'Jusqu''ici', 'Dotychczas', 'Finora'),
(483, 'Total', 'Gesamt', 'Totaal', 'Total général', 'Razem', 'Totale'),
(484, 'Weeks', 'Wochen', 'Weken', 'Semaines', 'Tygodnie', 'Settimane'),
(689, 'Training points', 'Trainingspunkte', 'Trainingspunten', 'Points d''entraînement', 'Punkty treningowe', 'Punti allenamento'),
(892, 'Current week', 'Aktuelle Woche', 'Huidige week', 'Semaine en cours', 'Bieżący tydzień', 'Settimana corrente'),
(893, 'Target this week', 'Ziel dieser Woche', 'Doel deze week', 'Objectif de la semaine', 'Cel na ten tydzień', 'Obiettivo della settimana'),
(894, 'Achieved', 'Erreicht', 'Behaald', 'Atteint', 'Osiągnięto', 'Raggiunto'),
(909, 'Programme finished', 'Programm beendet', 'Programma afgelopen', 'Programme terminé', 'Program zakończony', 'Programma terminato'),
(1274, 'Planned minutes', 'Geplante Minuten', 'Geplande minuten', 'Minutes prévues', 'Zaplanowane minuty', 'Minuti previsti'),
(1275, 'Total minutes', 'Minuten gesamt', 'Totaal minuten', 'Total des minutes', 'Suma minut', 'Minuti totali'),
(1276, '% of plan', '% vom Plan', '% van planning', '% du plan', '% planu', '% del piano'),
(1280, 'Recorded minutes', 'Erfasste Minuten', 'Geregistreerde minuten', 'Minutes enregistrées', 'Zarejestrowane minuty', 'Minuti registrati'),
(1281, 'Minutes entered', 'Eingetragene Minuten', 'Ingevoerde minuten', 'Minutes saisies', 'Wprowadzone minuty', 'Minuti inseriti'),
(1315, 'Oxlet minutes', 'Oxlet-Minuten', 'Oxlet-minuten', 'Minutes Oxlet', 'Minuty z Oxletu', 'Minuti Oxlet'),
(1316, 'Active minutes', 'Aktive Minuten', 'Actieve minuten', 'Minutes actives', 'Aktywne minuty', 'Minuti attivi'),
(1317, '% of plan', '% vom Plan', '% van planning', '% du plan', '% planu', '% del piano'),
(1383, 'Oxlet points', 'Oxlet-Punkte', 'Oxlet-punten', 'Points Oxlet', 'Punkty z Oxletu', 'Punti Oxlet'),
(1384, 'Other points', 'Weitere Punkte', 'Overige punten', 'Autres points', 'Pozostałe punkty', 'Altri punti')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- Weekday names, Sunday to Saturday
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(442, 'Sunday', 'Sonntag', 'zondag', 'dimanche', 'niedziela', 'domenica'),
(443, 'Monday', 'Montag', 'maandag', 'lundi', 'poniedziałek', 'lunedì'),
(444, 'Tuesday', 'Dienstag', 'dinsdag', 'mardi', 'wtorek', 'martedì'),
(445, 'Wednesday', 'Mittwoch', 'woensdag', 'mercredi', 'środa', 'mercoledì'),
(446, 'Thursday', 'Donnerstag', 'donderdag', 'jeudi', 'czwartek', 'giovedì'),
(447, 'Friday', 'Freitag', 'vrijdag', 'vendredi', 'piątek', 'venerdì'),
(448, 'Saturday', 'Samstag', 'zaterdag', 'samedi', 'sobota', 'sabato')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- Training details: column titles and the source of a training
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(163, 'Manual', 'Manuell', 'Handmatig', 'Manuel', 'Ręcznie', 'Manuale'),
(227, 'Activity', 'Aktivität', 'Activiteit', 'Activité', 'Aktywność', 'Attività'),
(244, 'Week', 'Woche', 'Week', 'Semaine', 'Tydzień', 'Settimana'),
(485, 'Points', 'Punkte', 'Punten', 'Points', 'Punkty', 'Punti'),
(489, 'In zone', 'In der Zone', 'Binnen zone', 'Dans la zone', 'W strefie', 'In zona'),
(490, 'Date', 'Datum', 'Datum', 'Date', 'Data', 'Data'),
(491, 'Start time', 'Startzeit', 'Starttijd', 'Heure de début', 'Godzina rozpoczęcia', 'Ora di inizio'),
(492, 'Total time', 'Gesamtzeit', 'Totale tijd', 'Durée totale', 'Czas całkowity', 'Tempo totale'),
(493, 'Below zone', 'Unter der Zone', 'Onder zone', 'Sous la zone', 'Poniżej strefy', 'Sotto zona'),
(494, 'Above zone', 'Über der Zone', 'Boven zone', 'Au-dessus de la zone', 'Powyżej strefy', 'Sopra zona'),
(495, 'Avg. heart rate', 'Ø Puls', 'Gem. hartslag', 'FC moyenne', 'Śr. tętno', 'FC media'),
(496, 'Max. heart rate', 'Max. Puls', 'Max. hartslag', 'FC max.', 'Maks. tętno', 'FC massima'),
(497, 'Calories', 'Kalorien', 'Calorieën', 'Calories', 'Kalorie', 'Calorie'),
(498, 'Activity points', 'Aktivitätspunkte', 'Activiteitspunten', 'Points d''activité', 'Punkty za aktywność', 'Punti attività'),
(499, 'Source', 'Quelle', 'Bron', 'Origine', 'Źródło', 'Origine'),
(500, 'Entered at', 'Erfasst am', 'Ingevoerd op', 'Saisi le', 'Wprowadzono', 'Inserito il'),
(896, 'Your trainings in this programme', 'Ihre Trainings in diesem Programm', 'Je trainingen in dit programma', 'Vos entraînements dans ce programme', 'Twoje treningi w tym programie', 'I tuoi allenamenti in questo programma'),
(1277, 'Minutes', 'Minuten', 'Minuten', 'Minutes', 'Minuty', 'Minuti'),
(1278, 'Activity minutes', 'Aktivitätsminuten', 'Activiteitsminuten', 'Minutes d''activité', 'Minuty aktywności', 'Minuti di attività'),
(1391, 'Entered by hand', 'Von Hand eingetragen', 'Handmatig ingevoerd', 'Saisi à la main', 'Wprowadzono ręcznie', 'Inserito a mano')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- Entering a training by hand and deleting hand-entered points (1330 to 1332 take the added total for %s)
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(245, 'Activity', 'Aktivität', 'Activiteit', 'Activité', 'Aktywność', 'Attività'),
(541, 'Start time', 'Startzeit', 'Starttijd', 'Heure de début', 'Godzina rozpoczęcia', 'Ora di inizio'),
(694, 'Do you really want to delete these points?', 'Möchten Sie diese Punkte wirklich löschen?', 'Wil je deze punten echt verwijderen?', 'Voulez-vous vraiment supprimer ces points ?', 'Czy na pewno usunąć te punkty?', 'Vuoi davvero eliminare questi punti?'),
(1081, 'Yes', 'Ja', 'Ja', 'Oui', 'Tak', 'Sì'),
(1082, 'No', 'Nein', 'Nee', 'Non', 'Nie', 'No'),
(1268, 'hrs', 'Std.', 'uur', 'h', 'godz.', 'ore'),
(1330, '%s minutes have been added.', '%s Minuten wurden eingetragen.', '%s minuten zijn toegevoegd.', '%s minutes ont été ajoutées.', 'Dodano minuty: %s.', 'Sono stati aggiunti %s minuti.'),
(1331, '%s training points have been added.', '%s Trainingspunkte wurden gutgeschrieben.', '%s trainingspunten zijn bijgeschreven.', '%s points d''entraînement ont été ajoutés.', 'Dodano punkty treningowe: %s.', 'Sono stati aggiunti %s punti allenamento.'),
(1332, '%s REZ units have been added.', '%s REZ-Einheiten wurden gutgeschrieben.', '%s REZ-eenheden zijn bijgeschreven.', '%s unités REZ ont été ajoutées.', 'Dodano jednostki REZ: %s.', 'Sono state aggiunte %s unità REZ.'),
(1385, 'Minutes', 'Minuten', 'Minuten', 'Minutes', 'Minuty', 'Minuti'),
(1431, 'Please choose at least one activity.', 'Bitte wählen Sie mindestens eine Aktivität.', 'Kies minstens één activiteit.', 'Veuillez choisir au moins une activité.', 'Wybierz co najmniej jedną aktywność.', 'Scegli almeno un''attività.'),
(1446, 'Choose a training you entered by hand and press Delete points.', 'Wählen Sie ein von Hand eingetragenes Training und drücken Sie auf „Punkte löschen“.', 'Kies een training die je zelf hebt ingevoerd en druk op Punten verwijderen.', 'Choisissez un entraînement saisi à la main et appuyez sur Supprimer des points.', 'Wybierz trening wprowadzony ręcznie i naciśnij Usuń punkty.', 'Scegli un allenamento inserito a mano e premi Elimina punti.'),
(1558, 'Enter a training you did without your Oxlet.', 'Tragen Sie ein Training ein, das Sie ohne Oxlet gemacht haben.', 'Voer een training in die je zonder Oxlet hebt gedaan.', 'Saisissez un entraînement effectué sans votre Oxlet.', 'Wprowadź trening wykonany bez Oxletu.', 'Inserisci un allenamento svolto senza il tuo Oxlet.')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- Choosing the activities on the Oxlet
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(454, 'Activities on your Oxlet', 'Aktivitäten auf Ihrem Oxlet', 'Activiteiten op je Oxlet', 'Activités sur votre Oxlet', 'Aktywności na Twoim Oxlecie', 'Attività sul tuo Oxlet'),
(517, 'Please choose the activities in order: first activity 1, then 2, then 3.', 'Bitte wählen Sie die Aktivitäten der Reihe nach: zuerst Aktivität 1, dann 2, dann 3.', 'Kies de activiteiten op volgorde: eerst activiteit 1, dan 2, dan 3.', 'Veuillez choisir les activités dans l''ordre : d''abord l''activité 1, puis 2, puis 3.', 'Wybierz aktywności po kolei: najpierw aktywność 1, potem 2, potem 3.', 'Scegli le attività in ordine: prima l''attività 1, poi la 2, poi la 3.'),
(579, 'Intensity', 'Intensität', 'Intensiteit', 'Intensité', 'Intensywność', 'Intensità'),
(897, 'Choose the activities for your Oxlet', 'Wählen Sie die Aktivitäten für Ihr Oxlet', 'Kies de activiteiten voor je Oxlet', 'Choisissez les activités de votre Oxlet', 'Wybierz aktywności dla swojego Oxletu', 'Scegli le attività per il tuo Oxlet'),
(898, 'Then press the button below to load them onto your Oxlet.', 'Drücken Sie dann die Schaltfläche unten, um sie auf Ihr Oxlet zu laden.', 'Druk daarna op de knop hieronder om ze op je Oxlet te zetten.', 'Appuyez ensuite sur le bouton ci-dessous pour les charger sur votre Oxlet.', 'Następnie naciśnij przycisk poniżej, aby wgrać je na Oxlet.', 'Poi premi il pulsante qui sotto per caricarle sul tuo Oxlet.'),
(900, 'The activities have been loaded onto your Oxlet.', 'Die Aktivitäten wurden auf Ihr Oxlet geladen.', 'De activiteiten staan nu op je Oxlet.', 'Les activités ont été chargées sur votre Oxlet.', 'Aktywności zostały wgrane na Oxlet.', 'Le attività sono state caricate sul tuo Oxlet.'),
(901, 'Loading the activities onto your Oxlet. Please hold it close to the receiver.', 'Die Aktivitäten werden auf Ihr Oxlet geladen. Bitte halten Sie es nah an den Empfänger.', 'De activiteiten worden naar je Oxlet gestuurd. Houd hem dicht bij de ontvanger.', 'Chargement des activités sur votre Oxlet. Tenez-le près du récepteur.', 'Trwa wgrywanie aktywności na Oxlet. Trzymaj go blisko odbiornika.', 'Caricamento delle attività sul tuo Oxlet. Tienilo vicino al ricevitore.')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- Names of the standard activities 1 to 15, and the alternative names of activities 1 and 4
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(215, 'Running', 'Laufen', 'Hardlopen', 'Course à pied', 'Bieganie', 'Corsa'),
(216, 'Cycling', 'Radfahren', 'Fietsen', 'Vélo', 'Jazda na rowerze', 'Ciclismo'),
(217, 'Swimming', 'Schwimmen', 'Zwemmen', 'Natation', 'Pływanie', 'Nuoto'),
(218, 'Walking', 'Gehen', 'Wandelen', 'Marche', 'Spacer', 'Camminata'),
(219, 'Rowing', 'Rudern', 'Roeien', 'Aviron', 'Wioślarstwo', 'Canottaggio'),
(220, 'Elliptical trainer', 'Crosstrainer', 'Crosstrainer', 'Vélo elliptique', 'Orbitrek', 'Ellittica'),
(221, 'Stair climbing', 'Treppensteigen', 'Traplopen', 'Montée d''escaliers', 'Wchodzenie po schodach', 'Salita delle scale'),
(222, 'Dancing', 'Tanzen', 'Dansen', 'Danse', 'Taniec', 'Ballo'),
(223, 'Inline skating', 'Inlineskaten', 'Skeeleren', 'Roller en ligne', 'Jazda na rolkach', 'Pattinaggio in linea'),
(224, 'Cross-country skiing', 'Skilanglauf', 'Langlaufen', 'Ski de fond', 'Narciarstwo biegowe', 'Sci di fondo'),
(225, 'Aqua fitness', 'Wassergymnastik', 'Watergymnastiek', 'Aquagym', 'Aerobik w wodzie', 'Acquagym'),
(832, 'Nordic walking', 'Nordic Walking', 'Nordic walking', 'Marche nordique', 'Marsz nordycki', 'Camminata nordica'),
(833, 'Recovery training', 'Regenerationstraining', 'Hersteltraining', 'Entraînement de récupération', 'Trening regeneracyjny', 'Allenamento di recupero'),
(834, 'Fat burning', 'Fettverbrennung', 'Vetverbranding', 'Brûle-graisses', 'Spalanie tłuszczu', 'Brucia grassi'),
(1593, 'Circuit training', 'Zirkeltraining', 'Circuittraining', 'Entraînement en circuit', 'Trening obwodowy', 'Allenamento a circuito'),
(835, 'Jogging', 'Joggen', 'Joggen', 'Footing', 'Trucht', 'Corsa lenta'),
(836, 'Power walking', 'Schnelles Gehen', 'Stevig wandelen', 'Marche rapide', 'Szybki marsz', 'Camminata veloce')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- What the station is doing during a synchronisation (1701 takes "received/announced" for %s)
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(1700, 'Looking for your Oxlet...', 'Ihr Oxlet wird gesucht...', 'Je Oxlet wordt gezocht...', 'Recherche de votre Oxlet...', 'Szukam Twojego Oxleta...', 'Ricerca del tuo Oxlet...'),
(1701, 'Reading your trainings: %s', 'Ihre Trainings werden gelesen: %s', 'Je trainingen worden gelezen: %s', 'Lecture de vos entraînements : %s', 'Odczyt treningów: %s', 'Lettura dei tuoi allenamenti: %s'),
(1702, 'Writing your programme onto the Oxlet...', 'Ihr Programm wird auf das Oxlet geschrieben...', 'Je programma wordt op de Oxlet gezet...', 'Écriture de votre programme sur l''Oxlet...', 'Zapisuję Twój plan na Oxlecie...', 'Scrittura del tuo programma sull''Oxlet...'),
(1703, 'Oxlet found. Loading your training programme...', 'Oxlet gefunden. Ihr Trainingsprogramm wird geladen...', 'Oxlet gevonden. Je trainingsprogramma wordt geladen...', 'Oxlet trouvé. Chargement de votre programme...', 'Znaleziono Oxlet. Wczytuję Twój plan treningowy...', 'Oxlet trovato. Caricamento del tuo programma...'),
(1704, 'Storing your trainings...', 'Ihre Trainings werden gespeichert...', 'Je trainingen worden opgeslagen...', 'Enregistrement de vos entraînements...', 'Zapisuję Twoje treningi...', 'Salvataggio dei tuoi allenamenti...')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- A hand entry or a deletion that could not be stored (nothing of it was kept)
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(1720, 'Your training could not be saved. Please try again.', 'Ihr Training konnte nicht gespeichert werden. Bitte versuchen Sie es erneut.', 'Je training kon niet worden opgeslagen. Probeer het opnieuw.', 'Votre entraînement n''a pas pu être enregistré. Veuillez réessayer.', 'Nie udało się zapisać treningu. Spróbuj ponownie.', 'Non è stato possibile salvare l''allenamento. Riprova.'),
(1721, 'The points could not be deleted. Please try again.', 'Die Punkte konnten nicht gelöscht werden. Bitte versuchen Sie es erneut.', 'De punten konden niet worden verwijderd. Probeer het opnieuw.', 'Les points n''ont pas pu être supprimés. Veuillez réessayer.', 'Nie udało się usunąć punktów. Spróbuj ponownie.', 'Non è stato possibile eliminare i punti. Riprova.')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- The activity change: a choice that could not be saved, and an Oxlet that is not the member's
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(1730, 'Your activities could not be saved. Nothing was loaded onto your Oxlet. Please try again.', 'Ihre Aktivitäten konnten nicht gespeichert werden. Auf Ihr Oxlet wurde nichts geladen. Bitte versuchen Sie es erneut.', 'Je activiteiten konden niet worden opgeslagen. Er is niets naar je Oxlet gestuurd. Probeer het opnieuw.', 'Vos activités n''ont pas pu être enregistrées. Rien n''a été chargé sur votre Oxlet. Veuillez réessayer.', 'Nie udało się zapisać aktywności. Nic nie zostało wgrane na Oxlet. Spróbuj ponownie.', 'Non è stato possibile salvare le attività. Nulla è stato caricato sul tuo Oxlet. Riprova.'),
(1731, 'This Oxlet belongs to someone else. Nothing was loaded onto it. Please hold your own Oxlet close to the receiver.', 'Dieses Oxlet gehört jemand anderem. Es wurde nichts darauf geladen. Bitte halten Sie Ihr eigenes Oxlet nah an den Empfänger.', 'Deze Oxlet is van iemand anders. Er is niets naartoe gestuurd. Houd je eigen Oxlet dicht bij de ontvanger.', 'Cet Oxlet appartient à quelqu''un d''autre. Rien n''y a été chargé. Veuillez tenir votre propre Oxlet près du récepteur.', 'Ten Oxlet należy do kogoś innego. Nic na niego nie wgrano. Przyłóż do odbiornika swój własny Oxlet.', 'Questo Oxlet appartiene a un''altra persona. Non vi è stato caricato nulla. Tieni il tuo Oxlet vicino al ricevitore.')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- A custom activity whose identifier an Oxlet cannot hold (nothing was changed)
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(1732, 'This activity cannot be loaded onto the Oxlet. Please choose another one.', 'Diese Aktivität kann nicht auf das Oxlet geladen werden. Bitte wählen Sie eine andere.', 'Deze activiteit kan niet op de Oxlet worden gezet. Kies een andere.', 'Cette activité ne peut pas être chargée sur l''Oxlet. Veuillez en choisir une autre.', 'Tej aktywności nie można wczytać na Oxlet. Wybierz inną.', 'Questa attività non può essere caricata sull''Oxlet. Scegline un''altra.')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- Why a synchronisation failed and what to do: no server, an Oxlet registered to another member,
-- a programme without a start date, trainings the database refused
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(1740, 'No connection to the server.', 'Keine Verbindung zum Server.', 'Geen verbinding met de server.', 'Pas de connexion au serveur.', 'Brak połączenia z serwerem.', 'Nessuna connessione al server.'),
(1741, 'Your trainings cannot be shown right now. Please try again in a few minutes.', 'Ihre Trainings können gerade nicht angezeigt werden. Bitte versuchen Sie es in einigen Minuten erneut.', 'Je trainingen kunnen nu niet worden getoond. Probeer het over een paar minuten opnieuw.', 'Vos entraînements ne peuvent pas être affichés pour le moment. Veuillez réessayer dans quelques minutes.', 'Nie można teraz wyświetlić Twoich treningów. Spróbuj ponownie za kilka minut.', 'Al momento non è possibile mostrare i tuoi allenamenti. Riprova tra qualche minuto.'),
(1742, 'Nothing is lost: your Oxlet keeps your trainings until they are stored.', 'Es geht nichts verloren: Ihr Oxlet behält Ihre Trainings, bis sie gespeichert sind.', 'Er gaat niets verloren: je Oxlet bewaart je trainingen tot ze zijn opgeslagen.', 'Rien n''est perdu : votre Oxlet garde vos entraînements jusqu''à leur enregistrement.', 'Nic nie zginie: Oxlet przechowuje treningi, dopóki nie zostaną zapisane.', 'Non si perde nulla: il tuo Oxlet conserva gli allenamenti finché non vengono salvati.'),
(1743, 'Please try again in a few minutes.', 'Bitte versuchen Sie es in einigen Minuten erneut.', 'Probeer het over een paar minuten opnieuw.', 'Veuillez réessayer dans quelques minutes.', 'Spróbuj ponownie za kilka minut.', 'Riprova tra qualche minuto.'),
(1744, 'This Oxlet is registered to another member.', 'Dieses Oxlet ist für ein anderes Mitglied registriert.', 'Deze Oxlet staat op naam van een ander lid.', 'Cet Oxlet est enregistré au nom d''un autre membre.', 'Ten Oxlet jest przypisany do innego członka.', 'Questo Oxlet è registrato a nome di un altro socio.'),
(1745, 'Please synchronise your own Oxlet. Nothing was changed on this one.', 'Bitte synchronisieren Sie Ihr eigenes Oxlet. An diesem wurde nichts geändert.', 'Synchroniseer je eigen Oxlet. Aan deze is niets veranderd.', 'Veuillez synchroniser votre propre Oxlet. Rien n''a été modifié sur celui-ci.', 'Zsynchronizuj swój własny Oxlet. Na tym niczego nie zmieniono.', 'Sincronizza il tuo Oxlet. Su questo non è stato modificato nulla.'),
(1746, 'Your training programme has no start date yet.', 'Ihr Trainingsprogramm hat noch kein Startdatum.', 'Je trainingsprogramma heeft nog geen startdatum.', 'Votre programme d''entraînement n''a pas encore de date de début.', 'Twój plan treningowy nie ma jeszcze daty rozpoczęcia.', 'Il tuo programma di allenamento non ha ancora una data di inizio.'),
(1747, 'Please ask our staff to set the start date of your programme.', 'Bitte lassen Sie das Startdatum Ihres Programms von unserem Team eintragen.', 'Vraag onze medewerkers om de startdatum van je programma in te stellen.', 'Demandez à notre équipe de fixer la date de début de votre programme.', 'Poproś nasz personel o ustawienie daty rozpoczęcia planu.', 'Chiedi al nostro staff di impostare la data di inizio del programma.'),
(1748, 'Your trainings could not be stored.', 'Ihre Trainings konnten nicht gespeichert werden.', 'Je trainingen konden niet worden opgeslagen.', 'Vos entraînements n''ont pas pu être enregistrés.', 'Nie udało się zapisać treningów.', 'Non è stato possibile salvare i tuoi allenamenti.')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- The last seconds of an idle visit: the countdown (1790 takes the seconds left for %s) and how to stay
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(1790, 'You will be logged off in %s s.', 'Sie werden in %s s abgemeldet.', 'Je wordt over %s s afgemeld.', 'Vous serez déconnecté dans %s s.', 'Wylogowanie za %s s.', 'Verrai disconnesso tra %s s.'),
(1791, 'Touch the screen to stay logged on.', 'Berühren Sie den Bildschirm, um angemeldet zu bleiben.', 'Raak het scherm aan om aangemeld te blijven.', 'Touchez l''écran pour rester connecté.', 'Dotknij ekranu, aby pozostać zalogowanym.', 'Tocca lo schermo per restare connesso.')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);

-- The erase of the Oxlet on the connecting page, the line on the status screen saying what the
-- synchronisation did, and the switch between the weekly table and its chart
INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES
(1770, 'Erasing the trainings on your Oxlet...', 'Die Trainings auf Ihrem Oxlet werden gelöscht...', 'De trainingen op je Oxlet worden gewist...', 'Effacement des entraînements de votre Oxlet...', 'Usuwam treningi z Oxleta...', 'Cancellazione degli allenamenti dal tuo Oxlet...'),
(1771, '%s new trainings', '%s neue Trainings', '%s nieuwe trainingen', '%s nouveaux entraînements', 'Nowe treningi: %s', '%s nuovi allenamenti'),
(1772, '1 new training', '1 neues Training', '1 nieuwe training', '1 nouvel entraînement', '1 nowy trening', '1 nuovo allenamento'),
(1773, '%s points', '%s Punkte', '%s punten', '%s points', 'punkty: %s', '%s punti'),
(1774, '%s REZ units', '%s REZ-Einheiten', '%s REZ-eenheden', '%s unités REZ', 'jednostki REZ: %s', '%s unità REZ'),
(1775, '%s minutes', '%s Minuten', '%s minuten', '%s minutes', 'minuty: %s', '%s minuti'),
(1776, 'No new trainings', 'Keine neuen Trainings', 'Geen nieuwe trainingen', 'Aucun nouvel entraînement', 'Brak nowych treningów', 'Nessun nuovo allenamento'),
(1777, 'Your programme was written to your Oxlet', 'Ihr Programm wurde auf Ihr Oxlet geschrieben', 'Je programma is op je Oxlet gezet', 'Votre programme a été chargé sur votre Oxlet', 'Twój plan został zapisany na Oxlecie', 'Il tuo programma è stato scritto sul tuo Oxlet'),
(1778, 'Chart', 'Diagramm', 'Grafiek', 'Graphique', 'Wykres', 'Grafico'),
(1779, 'Table', 'Tabelle', 'Tabel', 'Tableau', 'Tabela', 'Tabella')
ON DUPLICATE KEY UPDATE English = VALUES(English), German = VALUES(German), Dutch = VALUES(Dutch),
  French = VALUES(French), Polish = VALUES(Polish), Italian = VALUES(Italian);
