<?php
// File name: connect.php
// Created by e2e_tests   https://zelcore.example.org
//---------------------------------------------------------

// Increasing maximum execution time of the script.
set_time_limit(120);

$dbName = 'zel_e2e';// Database name.
$userName = 'zel_e2e_user';// User name.
$userPass = 'it\'s\\secret';// Password.
$hostName = '127.0.0.1:@PORT@';// Server name

// Connecting to MySQL server.
echo 'Connecting to MySQL server.';
$dbConnect = mysql_connect($hostName, $userName, $userPass);
if (!$dbConnect)  {
	echo 'Error: '.mysql_error();
	exit;
}
if (!mysql_select_db($dbName, $dbConnect )) {
	echo 'Error: '.mysql_error();
	exit;
}

if ( !mysql_query('CREATE TABLE `connected` (`id` INT NOT NULL);')) {
	echo 'Error: '.mysql_error();
	mysql_close(); exit;
}
?>

