<?php
// File name: stop_at_failure.php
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

// Check if database exists - drop it.
if (mysql_select_db($dbName))
{
	echo 'Database exists. Deleting.<BR>';
	if ( !mysql_query('DROP DATABASE IF EXISTS `zel_e2e`;')) {
		echo 'Error: '.mysql_error();
		mysql_close(); exit;
	}
}

// If database does not exists or was deleted - create it.
if (!mysql_select_db($dbName))
{
	echo 'Creating database.<BR>';
	if ( !mysql_query('CREATE DATABASE `zel_e2e`;')) {
		echo 'Error: '.mysql_error();
		mysql_close(); exit;
	}
}

if ( !mysql_query('USE `zel_e2e`;')) {
	echo 'Error: '.mysql_error();
	mysql_close(); exit;
}

if ( !($result = mysql_query('SHOW VARIABLES LIKE \'version\';')) ) {
	echo 'Error: '.mysql_error();
	mysql_close(); exit;
}

if ( !( $row = mysql_fetch_row( $result ) ) ) {
	echo 'Error: '.mysql_error();
	mysql_close(); exit;
}

$strVersion = $row[1];
mysql_free_result( $result );

sscanf( $strVersion, '%d.%d.%d', $nVersion1, $nVersion2, $nVersion3 );

if ( ($nVersion1 > 4) || 
   ( ($nVersion1 == 4) && ($nVersion2 > 1) ) ||
   ( ($nVersion1 == 4) && ($nVersion2 == 1) && ($nVersion3 >= 2) ) ||
   ( ($nVersion1 == 4) && ($nVersion2 == 0) && ($nVersion3 >= 18) ) )
	$strEngine = 'ENGINE';
else
	$strEngine = 'TYPE';

if ( ($nVersion1 > 4) || 
   ( ($nVersion1 == 4) && ($nVersion2 >= 1) ) )
	$bUseCharset = 1;
else
	$bUseCharset = 0;
// Table structure for table `item`.
if ($bUseCharset)
	$strTableCharset = ' DEFAULT CHARSET=utf8';
else
	$strTableCharset = '';

$strTableEngine = ' ENGINE=InnoDB';

echo 'Creating table `item`.<BR>';
if ( !mysql_query('CREATE TABLE `item` (
  `id` INT NOT NULL,
  `label` VARCHAR(20) NULL DEFAULT NULL,
  PRIMARY KEY (`id`)
)'.$strTableCharset.$strTableEngine.';')) {
	echo 'Error: '.mysql_error();
	mysql_close(); exit;
}
// Dumping data for table `item`.
if ( !mysql_query('INSERT INTO `item` (`id`,`label`) VALUES (1,\'first\');')) {
	echo 'Error: '.mysql_error();
	mysql_close(); exit;
}
if ( !mysql_query('INSERT INTO `item` (`id`,`label`) VALUES (1,\'again\');')) {
	echo 'Error: '.mysql_error();
	mysql_close(); exit;
}
if ( !mysql_query('INSERT INTO `item` (`id`,`label`) VALUES (2,\'second\');')) {
	echo 'Error: '.mysql_error();
	mysql_close(); exit;
}
// Table structure for table `later`.
$strTableEngine = ' ENGINE=InnoDB';

echo 'Creating table `later`.<BR>';
if ( !mysql_query('CREATE TABLE `later` (
  `id` INT NOT NULL
)'.$strTableCharset.$strTableEngine.';')) {
	echo 'Error: '.mysql_error();
	mysql_close(); exit;
}
?>

